#include "app/pair_field_delegate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include "app/entity_pairs_model.h"
#include "entities/pair_refusal.h"
#include "platform/byte_text.h"

namespace vantor::app {

using entities::PairRefusal;
using platform::fromDisplay;

namespace {

// Refuses a key or value as it is typed when the grammar could not hold it, and says why. An
// empty key may stand while it is typed but is not taken.
class PairFieldValidator final : public QValidator {
public:
    PairFieldValidator(bool key, std::function<void(const QString&)> say, QObject* parent)
        : QValidator(parent), m_key(key), m_say(std::move(say)) {}

    State validate(QString& input, int& /*pos*/) const override {
        const std::string bytes = fromDisplay(input);
        if (m_key && bytes.empty()) {
            m_say(QString::fromStdString(entities::refusalText(PairRefusal::EmptyKey)));
            return Intermediate;
        }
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

PairDelegate::PairDelegate(std::function<void(const QString&)> say, QObject* parent)
    : QStyledItemDelegate(parent), m_say(std::move(say)) {}

QWidget* PairDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* field = qobject_cast<QLineEdit*>(editor)) {
        field->setValidator(
            new PairFieldValidator(index.column() == EntityPairsModel::kKeyColumn, m_say, field));
    }
    return editor;
}

bool PairDelegate::eventFilter(QObject* watched, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(watched);
    if (editor != nullptr && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // A value the validator does not take yet stays open, as typing goes on.
            if (auto* field = qobject_cast<QLineEdit*>(editor);
                field == nullptr || field->hasAcceptableInput()) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
            }
            return true;
        }
        if (plain && key->key() == Qt::Key_Escape) {
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return true;
        }
    }
    if (editor != nullptr && event->type() == QEvent::ShortcutOverride) {
        // The window's keys for Enter and Esc wait while a cell is open.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace vantor::app
