/*
 * Draws the colour of the typed numbers as the icon of a trailing button and redraws it with each
 * change of the text; a click on the button is handed to onChoose.
 */
#include "app/colour_field.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "platform/byte_text.h"

namespace vantor::app {

ColourField::ColourField(ColourScale scale, QWidget* parent) : QLineEdit(parent), m_scale(scale) {
    setObjectName(QStringLiteral("colourField"));
    m_choose = addAction(QIcon(), QLineEdit::TrailingPosition);
    m_choose->setObjectName(QStringLiteral("chooseColour"));
    m_choose->setToolTip(QStringLiteral("Choose the colour"));
    // onChoose is looked up at the click, so it may be set after construction.
    QObject::connect(m_choose, &QAction::triggered, this, [this] {
        if (onChoose) {
            onChoose();
        }
    });
    QObject::connect(this, &QLineEdit::textChanged, this, [this] { showSwatch(); });
    showSwatch();
}

void ColourField::showSwatch() {
    const int side = fontMetrics().height();
    QPixmap swatch(side, side);
    const auto rgb = colourOfValue(platform::fromDisplay(text()), m_scale);
    // A new pixmap's content is undefined until filled.
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setPen(palette().color(QPalette::Text));
    // No colour yet: an empty frame, still the button to choose one.
    painter.setBrush(rgb ? QBrush(QColor::fromRgb(static_cast<QRgb>(*rgb))) : QBrush());
    painter.drawRect(0, 0, side - 1, side - 1);
    // Painting must end before the pixmap is copied into the icon.
    painter.end();
    m_choose->setIcon(QIcon(swatch));
}

}  // namespace vantor::app
