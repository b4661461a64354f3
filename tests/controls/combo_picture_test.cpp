#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <string>

#include "controls/column_combo_box.h"
#include "tests/controls/qt_test_environment.h"

namespace vantor::controls {
namespace {

// Draws the window, the dropped-down list with a highlighted row and the title tip where the
// screen shows them, to combo_dropped_down.png in the build folder, for a person to look at.
TEST(ComboPicture, TheDroppedDownListShowsFramedRowsAndTheTitleTipOfTheHighlightedRow) {
    QWidget window;
    window.setGeometry(50, 50, 420, 360);
    auto* combo = new CColumnComboBox(&window);
    const char* rows[][2] = {{"worldspawn", "1"},
                             {"info_player_deathmatch", "12"},
                             {"light", "148"},
                             {"trigger_multiple", "1024"},
                             {"func_door", "7"}};
    // Wide enough for every classname and the short counts, too narrow for "1024".
    const int classnames = combo->fontMetrics().horizontalAdvance("info_player_deathmatch") + 12;
    const int countRoom = combo->fontMetrics().horizontalAdvance("148") + 8;
    combo->Create(platform::CRect(20, 20, 20 + classnames + countRoom + 8, 44), &window);
    combo->InitColumns(2, 0, false, CColumnComboBox::kFramedMode);
    for (int row = 0; row < 5; ++row) {
        combo->AddItem(rows[row][0], 0, row, 15, 0);
        combo->AddItem(rows[row][1], 1, row, 15, 0);
    }
    ASSERT_TRUE(test::focusWindow(window, *combo));

    combo->showPopup();
    QAbstractItemView* list = combo->view();
    list->setCurrentIndex(list->model()->index(3, 0));
    test::settle();
    EXPECT_EQ(list->visualRect(list->model()->index(0, 0)).height(),
              CColumnComboBox::kFramedItemHeight);
    // The first paint shows the tip, the second writes into it.
    list->viewport()->repaint();
    list->viewport()->repaint();
    test::settle();

    QWidget* popup = list->window();
    QWidget* tip = combo->TitleTip().GetSafeWnd();
    ASSERT_TRUE(popup->isVisible());
    ASSERT_TRUE(combo->TitleTip().IsWindowVisible());

    const QPoint corner = window.geometry().topLeft();
    QImage picture(window.size() + QSize(200, 0), QImage::Format_ARGB32);
    picture.fill(Qt::darkGray);
    {
        QPainter painter(&picture);
        painter.drawPixmap(QPoint(0, 0), window.grab());
        painter.drawPixmap(popup->geometry().topLeft() - corner, popup->grab());
        painter.drawPixmap(tip->geometry().topLeft() - corner, tip->grab());
    }
    const std::string path = std::string(VANTOR_PICTURE_DIR) + "/combo_dropped_down.png";
    EXPECT_TRUE(picture.save(QString::fromStdString(path)));
    combo->hidePopup();
}

}  // namespace
}  // namespace vantor::controls
