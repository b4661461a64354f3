/*
 * Draws a line edit whose overlong text can be shortened in the middle while it is not being
 * edited. Painting and tooltip share one width test, and that test measures against the same area
 * the shortened text is drawn in, so they agree on when a text is cut.
 */
#include "platform/path_field.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace vantor::platform {

namespace {
// The field's own margin left and right of its text.
constexpr int kTextMargin = 2;
}  // namespace

void PathField::setCutInTheMiddle(bool cut) {
    m_cutInTheMiddle = cut;
    update();
}

// Takes the widget's text margins and the field's own 2 pixels per side off the style's content
// area: 100 pixels without text margins leave 96.
QRect PathField::textArea() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, this)
        .marginsRemoved(textMargins())
        .adjusted(kTextMargin, 0, -kTextMargin, 0);
}

bool PathField::textIsCut() const {
    return fontMetrics().horizontalAdvance(text()) > textArea().width();
}

void PathField::paintEvent(QPaintEvent* event) {
    // With the focus the normal editor must paint, since cursor and selection refer to the whole
    // text.
    if (!m_cutInTheMiddle || hasFocus() || !textIsCut()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    const QRect area = textArea();
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::Text));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
}

void PathField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    // The shortened text depends on the width, so the field is redrawn in full.
    update();
}

bool PathField::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The whole text, only when the field cannot show it.
        auto* help = static_cast<QHelpEvent*>(event);
        if (textIsCut()) {
            QToolTip::showText(help->globalPos(), text(), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QLineEdit::event(event);
}

}  // namespace vantor::platform
