/*
 * Builds and runs the cell editors of the key/value table. createEditor picks an editor from the
 * column, the key and the class definition, and falls back to Qt's own text field; text fields
 * then get a validator, and key fields also a completer. Typed or picked values leave through
 * commitData and closeEditor, whether from Enter, a picked choice or the colour button. The colour
 * dialog alone writes to the model directly, because its cell is closed by then.
 */
#include "app/pair_field_delegate.h"

#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTimer>
#include <QValidator>

#include "app/choice_field.h"
#include "app/colour_field.h"
#include "app/entity_pairs_model.h"
#include "app/flags_field.h"
#include "entities/key_roles.h"
#include "entities/pair_refusal.h"
#include "platform/byte_text.h"
#include "platform/desktop.h"

namespace vantor::app {

using entities::PairRefusal;
using platform::fromDisplay;
using platform::toDisplay;

namespace {

// Refuses a key or value as it is typed when the grammar could not hold it, and says why. An
// empty key may stand while it is typed but is not taken.
class PairFieldValidator final : public QValidator {
public:
    PairFieldValidator(bool key, std::function<void(const QString&)> say, QObject* parent)
        : QValidator(parent), m_key(key), m_say(std::move(say)) {}

    State validate(QString& input, int& /*pos*/) const override {
        const std::string bytes = fromDisplay(input);
        // Intermediate lets the user clear the field and type on, while hasAcceptableInput stays
        // false, so Enter does not commit an empty key.
        if (m_key && bytes.empty()) {
            m_say(QString::fromStdString(entities::refusalText(PairRefusal::EmptyKey)));
            return Intermediate;
        }
        // The check takes a whole pair, so the half not being edited is filled with a fixed one: a
        // key is tried with an empty value, a value under the key "key". The refusal then concerns
        // what was typed.
        const PairRefusal refusal =
            m_key ? entities::refusalOfPair(bytes, {}) : entities::refusalOfPair("key", bytes);
        if (refusal != PairRefusal::None) {
            m_say(QString::fromStdString(entities::refusalText(refusal)));
            return Invalid;
        }
        return Acceptable;
    }

private:
    bool m_key;
    std::function<void(const QString&)> m_say;
};

}  // namespace

PairDelegate::PairDelegate(std::function<void(const QString&)> say, ClassLookup shownClass,
                           QObject* parent)
    : QStyledItemDelegate(parent), m_say(std::move(say)), m_shownClass(std::move(shownClass)) {}

QWidget* PairDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const bool keyColumn = index.column() == EntityPairsModel::kKeyColumn;
    const entities::ResolvedClass* shown = m_shownClass ? m_shownClass() : nullptr;
    // Read from the key column of the same row, because the kind of a value's editor depends on
    // its key.
    const std::string key = fromDisplay(
        index.siblingAtColumn(EntityPairsModel::kKeyColumn).data(Qt::EditRole).toString());
    QWidget* editor = nullptr;
    if (!keyColumn) {
        // The delegate's own signals are emitted from the editors it makes.
        editor = const_cast<PairDelegate*>(this)->valueEditor(
            parent, index, key, shown != nullptr ? shown->key(key) : nullptr);
    }
    // Null means that the value has no special editor, and key cells always arrive here.
    if (editor == nullptr) {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    // Lists and combo boxes are not line edits and skip this: they offer only set values. The
    // validator is owned by the field and goes with it.
    if (auto* field = qobject_cast<QLineEdit*>(editor)) {
        field->setValidator(new PairFieldValidator(keyColumn, m_say, field));
        if (keyColumn && shown != nullptr && !shown->keys.empty()) {
            offerKeys(*field, *shown);
        }
    }
    return editor;
}

// Tries flags, then choices, then colour, and returns null for plain text. A definition with
// choices that are neither flags for the spawnflags key nor a choice list still reaches the colour
// test.
QWidget* PairDelegate::valueEditor(QWidget* parent, const QModelIndex& index,
                                   const std::string& key,
                                   const entities::KeyDefinition* definition) {
    const entities::KeyRole role = entities::roleOf(key);
    if (definition != nullptr && !definition->choices.empty()) {
        if (role == entities::KeyRole::Spawnflags && definition->isFlags()) {
            return new FlagsField(definition->choices, parent);
        }
        if (definition->isChoices()) {
            auto* field = new ChoiceField(definition->choices, parent);
            // A value picked is the edit: the cell closes with it, as Enter closes a field.
            QObject::connect(field, &QComboBox::activated, this, [this, field] {
                emit commitData(field);
                emit closeEditor(field, QAbstractItemDelegate::SubmitModelCache);
            });
            return field;
        }
    }
    if (!isColourKey(key, definition)) {
        return nullptr;
    }
    const std::string value = fromDisplay(index.data(Qt::EditRole).toString());
    // The scale is settled from the definition and the present value when the cell opens, and is
    // used again when the chosen colour is written.
    auto* field = new ColourField(scaleOf(definition, value), parent);
    field->setFrame(false);
    // Rows may be added or removed while the dialog is open. The persistent index follows its row
    // or becomes invalid, and the guarded pointer turns null if the window is destroyed.
    const QPersistentModelIndex at(index);
    const QPointer<QWidget> owner = parent->window();
    field->onChoose = [this, field, at, owner] {
        // The cell closes before the dialog opens (the dialog takes the focus, which would
        // close it half-way), keeping what was typed as Enter does. The colour chosen is set
        // on the cell as a typed value is; the colour it opened at changes nothing.
        const std::string before = fromDisplay(field->text());
        const ColourScale scale = field->scale();
        // Text the validator would refuse is not committed; the cell closes without it.
        if (field->hasAcceptableInput()) {
            emit commitData(field);
        }
        emit closeEditor(field, QAbstractItemDelegate::NoHint);
        // Zero delay runs this from the event loop, after the closing of the cell has been
        // requested. The field may be deleted by then, so the text and scale are captured as
        // copies and the field is not.
        QTimer::singleShot(0, this, [at, owner, before, scale] {
            const std::optional<std::uint32_t> shown = colourOfValue(before, scale);
            // White is only the dialog's starting colour when the text holds no colour.
            const std::optional<std::uint32_t> chosen =
                platform::AfxGetDesktop().ChooseColor(owner, shown.value_or(0xffffffu));
            // An unreadable earlier value leaves shown empty, so any chosen colour differs from
            // it, even the white the dialog opened at.
            if (chosen && chosen != shown && at.isValid()) {
                // A persistent index gives only a const model, while setData needs a mutable one.
                const_cast<QAbstractItemModel*>(at.model())
                    ->setData(at, toDisplay(valueOfColour(*chosen, scale, before)), Qt::EditRole);
            }
        });
    };
    return field;
}

// Fills a completer with the class's keys, each with its description as tooltip where there is
// one. The list and the completer belong to the field and are deleted with it.
void PairDelegate::offerKeys(QWidget& field, const entities::ResolvedClass& shown) const {
    auto* names = new QStandardItemModel(&field);
    for (const std::string_view name : shown.keyNames()) {
        auto* item = new QStandardItem(toDisplay(std::string(name)));
        if (const entities::KeyDefinition* definition = shown.key(name);
            definition != nullptr && !definition->description.empty()) {
            item->setToolTip(toDisplay(std::string(definition->description)));
        }
        names->appendRow(item);
    }
    auto* completer = new QCompleter(names, &field);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    // The key chosen in the list says what it is for.
    QObject::connect(completer, qOverload<const QModelIndex&>(&QCompleter::highlighted), &field,
                     [say = m_say](const QModelIndex& at) {
                         if (const QString tip = at.data(Qt::ToolTipRole).toString();
                             !tip.isEmpty()) {
                             say(tip);
                         }
                     });
    // The cast is valid because createEditor calls this only with a field it has already found to
    // be a QLineEdit.
    static_cast<QLineEdit&>(field).setCompleter(completer);
}

// Only the flags list gets its own geometry; other editors keep the cell's rectangle as Qt sets
// it.
void PairDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    auto* flags = qobject_cast<FlagsField*>(editor);
    if (flags == nullptr || editor->parentWidget() == nullptr) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    const int room = editor->parentWidget()->height();
    QRect place = option.rect;
    // At least the cell's height, at most the height of the viewport. With a cell at top 250, a
    // list 100 high and a room of 300, the bottom would be 349, so it moves to 299 and the top
    // becomes 200.
    place.setHeight(std::min(std::max(option.rect.height(), flags->sizeHint().height()), room));
    if (place.bottom() >= room) {
        place.moveBottom(room - 1);
    }
    // Keeps the top of the list visible when the cell itself is scrolled partly above the
    // viewport.
    place.moveTop(std::max(place.top(), 0));
    editor->setGeometry(place);
}

bool PairDelegate::eventFilter(QObject* watched, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(watched);
    if (editor != nullptr && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries the keypad modifier, so that one is ignored. With Ctrl,
        // Shift or Alt the key goes on to the base class.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // A value the validator does not take yet stays open, as typing goes on.
            if (auto* field = qobject_cast<QLineEdit*>(editor);
                field == nullptr || field->hasAcceptableInput()) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
            }
            // Consumed even when nothing was committed, so that Enter on an unfinished value does
            // not reach the base class or the window.
            return true;
        }
        if (plain && key->key() == Qt::Key_Escape) {
            // Closes without commitData, so the model keeps its old value.
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return true;
        }
    }
    // Qt sends this event before it tries shortcuts. Accepting it makes the key arrive as an
    // ordinary key press, which the branch above then handles.
    if (editor != nullptr && event->type() == QEvent::ShortcutOverride) {
        // The window's keys for Enter and Esc wait while a cell is open.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    // Everything else, such as Tab and loss of focus, keeps Qt's usual handling.
    return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace vantor::app
