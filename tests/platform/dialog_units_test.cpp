/*
 * Checks the conversion of dialog units to pixels, x by a quarter and y by an eighth of the base
 * units, and how those base units are measured from a font.
 */
#include "platform/dialog_units.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QFontMetrics>

#include "tests/platform/qt_application.h"

namespace vantor::platform {
namespace {

TEST(DialogUnitsTest, ConvertsEachEdgeWithRoundingLikeMulDiv) {
    const DialogBaseUnits units{6, 13};
    struct Case {
        DialogRect rect;
        QRect pixels;
    };
    // Edges are rounded, not widths. In the last case the left edge 1.5 becomes 2 and the right
    // edge 3, so the rectangle is one pixel wide.
    const Case cases[] = {
        // 39 * 6 / 4 = 58.5 rounds up; 14 * 13 / 8 = 22.75; right edge 546 * 6 / 4 = 819.
        {{39, 14, 507, 14}, QRect(QPoint(59, 23), QPoint(818, 45))},
        {{0, 0, 4, 8}, QRect(0, 0, 6, 13)},
        {{1, 1, 1, 1}, QRect(QPoint(2, 2), QPoint(2, 2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y);
        EXPECT_EQ(units.toPixels(c.rect), c.pixels);
    }
    EXPECT_EQ(units.toPixels(589, 141), QSize(884, 229));
}

TEST(DialogUnitsTest, BaseUnitsComeFromTheLettersAverageAndTheFontHeight) {
    test::ensureQtApplication();
    DialogTemplate dialog;
    dialog.fontName = "MS Sans Serif";
    dialog.fontPoints = 8;
    const QFont font = dialogFont(dialog);
    EXPECT_EQ(font, QApplication::font()) << "the desktop's font, not the template's";
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const DialogBaseUnits units = DialogBaseUnits::of(font);
    // Rounds the average of 52 letters: a total of 390 averages 7.5, and 390 / 26 = 15, (15 + 1) /
    // 2 = 8.
    EXPECT_EQ(units.x, (letters / 26 + 1) / 2);
    EXPECT_EQ(units.y, metrics.height());
    EXPECT_GT(units.x, 3);
}

}  // namespace
}  // namespace vantor::platform
