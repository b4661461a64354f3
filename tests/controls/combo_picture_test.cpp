#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <string>

#include "controls/column_combo_box.h"
#include "controls/title_tip_window.h"
#include "platform/recording_dc.h"
#include "tests/controls/qt_test_environment.h"

namespace vantor::controls {
namespace {

// A window with a combo box narrower than its rows, filled with classnames and counts.
class DroppedListTest : public ::testing::Test {
protected:
    void fill(const std::vector<std::pair<std::string, std::string>>& rows) {
        window.setGeometry(50, 50, 420, 360);
        combo = new CColumnComboBox(&window);
        combo->Create(platform::CRect(20, 20, 220, 44), &window);
        combo->InitColumns(2, 0, false, CColumnComboBox::kFramedMode);
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            const auto& [classname, count] = rows[static_cast<std::size_t>(row)];
            combo->AddItem(classname, 0, row, 15, 0);
            combo->AddItem(count, 1, row, 15, 0);
        }
        ASSERT_TRUE(test::focusWindow(window, *combo));
    }

    // Drops the list down with row highlighted and lets the paints it asks for run, as the
    // screen would show it without anything else happening.
    void dropDownAt(int row) {
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        list->setCurrentIndex(list->model()->index(row, 0));
        test::settle();
    }

    QWidget window;
    CColumnComboBox* combo = nullptr;  // owned by window
};

// Also draws the window, the dropped-down list and any tip where the screen shows them, to
// combo_dropped_down.png in the build folder, for a person to look at.
TEST_F(DroppedListTest, AListWithALongClassnameIsAsWideAsItsColumnsAndNeedsNoTitleTip) {
    const std::string longest(63, 'x');
    fill({{"worldspawn", "1"},
          {"info_player_deathmatch", "12"},
          {"light", "148"},
          {"trigger_" + longest.substr(8), "1024"},
          {"func_door", "7"}});
    for (int row = 0; row < combo->count(); ++row) {
        SCOPED_TRACE(row);
        dropDownAt(row);
        EXPECT_FALSE(combo->TitleTip().IsWindowVisible()) << "every count fits its column";
    }
    QAbstractItemView* list = combo->view();
    EXPECT_GE(list->viewport()->width(), combo->GetDroppedWidth());
    EXPECT_GT(list->window()->width(),
              combo->fontMetrics().horizontalAdvance(QString::fromStdString(longest)));

    QWidget* popup = list->window();
    const QPoint corner = window.geometry().topLeft();
    QImage picture(window.size() + QSize(260, 0), QImage::Format_ARGB32);
    picture.fill(Qt::darkGray);
    {
        QPainter painter(&picture);
        painter.drawPixmap(QPoint(0, 0), window.grab());
        painter.drawPixmap(popup->geometry().topLeft() - corner, popup->grab());
    }
    const std::string path = std::string(VANTOR_PICTURE_DIR) + "/combo_dropped_down.png";
    EXPECT_TRUE(picture.save(QString::fromStdString(path)));
    combo->hidePopup();
}

TEST_F(DroppedListTest, ATipThatAppearsShowsItsTextAtOnce) {
    // A count wider than any screen: the list stops at the screen's edge and the tip shows it.
    fill({{"light", std::string(600, '7')}});
    dropDownAt(0);
    ASSERT_TRUE(combo->TitleTip().IsWindowVisible());
    auto* tip = static_cast<TitleTipWindow*>(combo->TitleTip().GetSafeWnd());
    EXPECT_EQ(tip->Surface().pixelColor(1, 1), QApplication::palette().color(QPalette::Highlight))
        << "the tip holds the highlighted text, not its bare background";
    combo->hidePopup();
}

TEST_F(DroppedListTest, AClassnameWiderThanTheScreenGivesWaySoThatTheCountsStayInView) {
    const std::string huge = "func_" + std::string(295, 'w');  // 300 characters
    fill({{"light", "12"}, {huge, "3"}, {"worldspawn", "1"}});
    const QRect screen = combo->screen()->availableGeometry();
    dropDownAt(0);
    QWidget* popup = combo->view()->window();
    // (Where it goes is the window system's: the offscreen one adds a margin of its own.)
    EXPECT_LE(popup->frameGeometry().width(), screen.width());
    ASSERT_GT(combo->FirstColumnRoom(), 0);
    EXPECT_FALSE(combo->TitleTip().IsWindowVisible()) << "a row that fits needs no tip";

    // The long row: its name ends in an ellipsis inside the room, its count comes after it, and
    // the tip shows the whole row.
    dropDownAt(1);
    EXPECT_TRUE(combo->TitleTip().IsWindowVisible());
    platform::RecordingDC dc;
    DRAWITEMSTRUCT request;
    request.itemID = 1;
    request.hDC = &dc;
    request.rcItem = platform::CRect(0, 0, combo->view()->viewport()->width(), 30);
    combo->DrawItem(request);
    const auto texts = dc.log().named("DrawText");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("0x8"), std::string::npos) << texts[0] << ": cut with an ellipsis";
    const auto left = [](const std::string& call) {
        const auto start = call.rfind('\'') + 2;
        return std::stoi(call.substr(start, call.find(',', start) - start));
    };
    EXPECT_LT(left(texts[1]), request.rcItem.right) << texts[1];
    EXPECT_LE(left(texts[1]), combo->FirstColumnRoom() + 8) << texts[1];
    combo->hidePopup();
}

}  // namespace
}  // namespace vantor::controls
