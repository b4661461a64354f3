/*
 * Turns a dialog template into Qt widgets on a DialogWindow. The font is chosen first, because the
 * base units that turn template rectangles into pixels are measured from it; each control then
 * comes from the caller's factory or from standardControl, and is placed and connected. Button
 * clicks and combo box edits reach the dialog through the window's notify under the control's
 * template id.
 */
#include "platform/dialog_builder.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "platform/dialog_units.h"
#include "platform/dialog_window.h"
#include "platform/path_field.h"

namespace vantor::platform {
namespace {

// A closed drop-down combo box is as tall as the system makes it for the font, not as the
// template's rectangle, which includes the list.
constexpr int kClosedComboHeight = 13;

QWidget* standardControl(const ControlTemplate& control, DialogWindow& window) {
    const QString text = QString::fromLatin1(control.text);
    switch (control.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, &window);
            button->setDefault((control.style & BS_DEFPUSHBUTTON) != 0);
            // The id is copied, since the handler outlives the reference to the template entry.
            QObject::connect(button, &QPushButton::clicked, &window,
                             [&window, id = control.id] { window.notify(id, BN_CLICKED); });
            return button;
        }
        case ControlKind::Label: {
            auto* label = new QLabel(staticText(control.text, control.style), &window);
            // Left to itself, QLabel would guess the format and render text that looks like markup
            // as rich text.
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case ControlKind::EditField: {
            auto* edit = new PathField(&window);
            const bool readOnly = (control.style & ES_READONLY) != 0;
            edit->setReadOnly(readOnly);
            if (readOnly) {
                // Read-only fields show the face colour, as the system draws them.
                QPalette palette = edit->palette();
                palette.setColor(QPalette::Base, palette.color(QPalette::Window));
                edit->setPalette(palette);
            }
            // The window's event filter reads this property when the field loses focus and sends
            // EN_KILLFOCUS under that id, so the property and the filter are needed together.
            edit->setProperty("controlId", control.id);
            edit->installEventFilter(&window);
            return edit;
        }
        case ControlKind::GroupBox: {
            auto* group = new QGroupBox(staticText(control.text, control.style), &window);
            // The box is a sibling of the controls it frames, not their parent, so it must not
            // catch clicks or focus meant for them.
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            group->setFocusPolicy(Qt::NoFocus);
            return group;
        }
        case ControlKind::ComboBox: {
            auto* combo = new QComboBox(&window);
            combo->setEditable((control.style & CBS_DROPDOWN) != 0);
            // Otherwise Enter in an editable box would add the typed text to its list.
            combo->setInsertPolicy(QComboBox::NoInsert);
            return combo;
        }
        case ControlKind::TreeView: {
            auto* tree = new QTreeView(&window);
            tree->header()->hide();
            tree->setRootIsDecorated((control.style & TVS_LINESATROOT) != 0);
            tree->setItemsExpandable((control.style & TVS_HASBUTTONS) != 0);
            tree->setSelectionBehavior(QAbstractItemView::SelectRows);
            tree->setAllColumnsShowFocus((control.style & TVS_FULLROWSELECT) != 0);
            tree->setMouseTracking((control.style & TVS_TRACKSELECT) != 0);
            tree->setDragEnabled(false);
            tree->setUniformRowHeights(true);
            return tree;
        }
    }
    return nullptr;
}

void connectNotifications(const ControlTemplate& control, QWidget& widget, DialogWindow& window) {
    if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        // Null unless the box is editable. textEdited fires for the user's typing but not for text
        // set by the program, so filling the field in code sends no notification.
        if (QLineEdit* edit = combo->lineEdit()) {
            QObject::connect(edit, &QLineEdit::textEdited, &window,
                             [&window, id = control.id] { window.notify(id, CBN_EDITCHANGE); });
        }
    }
}

// The widget must already have its font, because the label's size hint and the combo box's row
// height are measured from it.
QRect placement(const ControlTemplate& control, const DialogBaseUnits& units, QWidget& widget) {
    QRect rect = units.toPixels(control.rect);
    if (control.kind == ControlKind::Label) {
        // The substitute face runs wider than the template's on lower-case text; a label keeps
        // its whole text rather than lose its last letters.
        rect.setWidth(std::max(rect.width(), widget.sizeHint().width()));
    }
    if (control.kind == ControlKind::ComboBox) {
        rect.setHeight(std::min(rect.height(), units.toPixelsY(kClosedComboHeight)));
        if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
            // What the template's height leaves below the closed box is the list's. With a height
            // of 73 units, a vertical base unit of 16 and a font height of 16, the list gets 60 *
            // 16 / 8 = 120 pixels, and rows of 20 pixels make 6 visible items. A height below 13
            // units still gives one.
            const int listHeight = units.toPixelsY(control.rect.height - kClosedComboHeight);
            const int rowHeight = std::max(1, combo->fontMetrics().height() + 4);
            combo->setMaxVisibleItems(std::max(1, listHeight / rowHeight));
        }
    }
    return rect;
}

}  // namespace

QString staticText(const char* text, UINT style) {
    const QString raw = QString::fromLatin1(text);
    if ((style & SS_NOPREFIX) != 0) {
        return raw;
    }
    QString shown;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // Skips the "&" and takes the next character as it is: "&Open" becomes "Open" and "A && B"
        // becomes "A & B". A lone "&" at the very end stays.
        if (raw[i] == QLatin1Char('&') && i + 1 < raw.size()) {
            ++i;
        }
        shown += raw[i];
    }
    return shown;
}

std::map<int, QWidget*> buildDialog(const DialogTemplate& dialog, DialogWindow& window,
                                    const ControlFactory& factory, std::vector<QWidget*>* items) {
    window.setWindowTitle(QString::fromLatin1(dialog.caption));
    // With CustomizeWindowHint the title bar has just the parts named here, so the window gets no
    // minimise or maximise button.
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const QFont font = dialogFont(dialog);
    window.setFont(font);
    const DialogBaseUnits units = DialogBaseUnits::of(font);
    window.setFixedSize(units.toPixels(dialog.width, dialog.height));

    std::map<int, QWidget*> controls;
    std::vector<QWidget*> groups;
    for (const ControlTemplate& control : dialog.controls) {
        QWidget* widget = factory ? factory(control, &window) : nullptr;
        if (widget == nullptr) {
            widget = standardControl(control, window);
        } else if (control.kind == ControlKind::PushButton) {
            // standardControl connects its own buttons; one made by the factory is connected here,
            // so each button sends its click once.
            if (auto* button = qobject_cast<QPushButton*>(widget)) {
                QObject::connect(button, &QPushButton::clicked, &window,
                                 [&window, id = control.id] { window.notify(id, BN_CLICKED); });
            }
        }
        // Done before the null check, so that an entry's index in items matches its index in the
        // template even when no widget was made.
        if (items != nullptr) {
            items->push_back(widget);
        }
        if (widget == nullptr) {
            continue;
        }
        widget->setFont(font);
        widget->setGeometry(placement(control, units, *widget));
        widget->setEnabled((control.style & WS_DISABLED) == 0);
        widget->setObjectName(QStringLiteral("control%1").arg(control.id));
        connectNotifications(control, *widget, window);
        if (control.kind == ControlKind::GroupBox) {
            groups.push_back(widget);
        }
        // If two controls share an id, the map keeps the later one, while items holds both.
        if (control.id != IDC_STATIC) {
            controls[control.id] = widget;
        }
    }
    // A group box only frames the controls around it; it stays beneath them.
    for (QWidget* group : groups) {
        group->lower();
    }
    return controls;
}

}  // namespace vantor::platform
