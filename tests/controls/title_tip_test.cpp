/*
 * Checks when the title tip, a popup for a text too wide for its place, appears, where it goes and
 * what it paints. The first fixture calls Show directly on a tip whose owner is a line edit; the
 * second paints highlighted rows of a combo box with its list dropped down and looks at what
 * reaches the tip. Both replace the tip's device context factory, so that texts measure 6 pixels a
 * byte and the tip's calls gather in tipLog. Both also wait for the keyboard focus first, because
 * Show hides the tip when the application has no focus widget.
 */
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <memory>
#include <string>

#include "controls/column_combo_box.h"
#include "controls/combo_title_tip.h"
#include "platform/draw_constants.h"
#include "platform/recording_dc.h"
#include "tests/controls/qt_test_environment.h"

namespace vantor::controls {
namespace {

using platform::CRect;
using platform::DcLog;
using platform::RecordingDC;

// A focused window with an owner widget at a known place; the tip paints into a recording DC
// that measures 6 pixels a byte.
class TitleTipTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setGeometry(100, 100, 400, 200);
        owner = new QLineEdit(&window);
        owner->setGeometry(20, 10, 300, 24);
        // A fatal failure in SetUp keeps the test body from running, so missing focus is reported
        // here and not as a tip that fails to show.
        ASSERT_TRUE(test::focusWindow(window, *owner));
        tip.Create(owner);
        // Each device context made here writes to the same tipLog, so the calls of successive
        // Shows pile up until a test clears it.
        tip.SetClientDCFactory([this] { return std::make_unique<RecordingDC>(tipLog); });
        // Read after the window has been shown, so that it is the position the tip is placed
        // against.
        origin = owner->mapToGlobal(QPoint(0, 0));
    }

    // The tip rectangle for a rectangle of the owner, a text length and an offset.
    CRect expectedTip(const CRect& r, std::size_t length, int offset) const {
        // The left edge lies 4 before the text's offset, and the width is the text with its two
        // added spaces plus 1. For the item (30, 0, 90, 30), 17 bytes and the offset 0, the tip
        // runs from 26 to 26 + 19 * 6 + 1 = 141 across and from 24 to 55 down, counted from the
        // owner's corner.
        const int left = origin.x() + r.left + offset - 4;
        const int cx = static_cast<int>(length + 2) * RecordingDC::kCharWidth;
        return CRect(left, origin.y() + r.top + 24, left + cx + 1, origin.y() + r.bottom + 25);
    }

    QWidget window;
    QLineEdit* owner = nullptr;  // owned by window
    CComboTitleTip tip;
    DcLog tipLog;
    QPoint origin;
};

TEST_F(TitleTipTest, ShowsOnlyWhenTheDisplayTextIsWiderThanTheRoom) {
    // A 15-byte text measures 102 with its two spaces; the room is the width plus 1 at the
    // offset 0 and the width minus 19 at the offset 10.
    struct Case {
        int offset;
        int width;
        bool shows;
    };
    const std::string text(15, 'x');
    // At the width 100 the room is 101, less than 102, so the tip shows; at 101 the room is 102,
    // and an exact fit needs no tip. One tip goes through the four cases, so each fitting case
    // also has to hide the tip left by the case before it.
    for (const Case c :
         {Case{0, 100, true}, Case{0, 101, false}, Case{10, 120, true}, Case{10, 121, false}}) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + " width " + std::to_string(c.width));
        tip.Show(CRect(0, 0, c.width, 30), text, c.offset);
        EXPECT_EQ(tip.IsWindowVisible(), c.shows);
        if (c.shows) {
            EXPECT_EQ(tip.GetWindowRect(), expectedTip(CRect(0, 0, c.width, 30), 15, c.offset));
        }
    }
}

TEST_F(TitleTipTest, TheFirstShowPlacesTheBackgroundAndTheSecondWritesTheText) {
    const CRect item(30, 0, 90, 30);
    tip.Show(item, "info_player_start", 0);
    ASSERT_TRUE(tip.IsWindowVisible());
    const CRect placed = expectedTip(item, 17, 0);
    EXPECT_EQ(tip.GetWindowRect(), placed);
    EXPECT_EQ(placed.Height(), item.Height() + 1);
    // The client area is 2 smaller than the window in both directions: a tip of 115 by 31 gives
    // 0,0,113,29.
    const std::string client =
        "0,0," + std::to_string(placed.Width() - 2) + "," + std::to_string(placed.Height() - 2);
    EXPECT_EQ(tipLog.calls,
              (std::vector<std::string>{"SelectObject font " + owner->font().family().toStdString(),
                                        "GetTextExtentPoint32 'info_player_start  '",
                                        "SetTextColor COLOR_HIGHLIGHTTEXT",
                                        "SetBkColor COLOR_HIGHLIGHT", "DrawFocusRect " + client}));

    // Separates the two lists: the first Show, on a hidden tip, sets colours and draws the focus
    // rectangle; the next one finds the tip visible and also fills it and writes the text.
    tipLog.clear();
    const CRect moved(30, 30, 90, 60);
    tip.Show(moved, "info_player_start", 0);
    EXPECT_EQ(tip.GetWindowRect(), expectedTip(moved, 17, 0));
    // The text starts at 2, while substr(4) drops the leading "0,0," of client and leaves its
    // right and bottom, 113,29.
    EXPECT_EQ(tipLog.calls,
              (std::vector<std::string>{
                  "SelectObject font " + owner->font().family().toStdString(),
                  "GetTextExtentPoint32 'info_player_start  '", "SetTextColor COLOR_HIGHLIGHTTEXT",
                  "SetBkColor COLOR_HIGHLIGHT", "FillSolidRect " + client + " COLOR_HIGHLIGHT",
                  "DrawText 'info_player_start  ' 2,0," + client.substr(4) + " 0x924",
                  "DrawFocusRect " + client}));
}

TEST_F(TitleTipTest, AFittingTextHidesAVisibleTip) {
    tip.Show(CRect(0, 0, 40, 30), "a long classname", 0);
    ASSERT_TRUE(tip.IsWindowVisible());
    // An empty text is still measured with its two spaces: 12 pixels against a room of 41, so it
    // fits.
    tip.Show(CRect(0, 0, 40, 30), "", 0);
    EXPECT_FALSE(tip.IsWindowVisible());
    EXPECT_EQ(tipLog.named("GetTextExtentPoint32").back(), "GetTextExtentPoint32 '  '");
}

TEST_F(TitleTipTest, WithoutPermissionOrFocusShowHidesTheTipAndPaintsNothing) {
    tip.Show(CRect(0, 0, 40, 30), "a long classname", 0);
    ASSERT_TRUE(tip.IsWindowVisible());
    tip.m_bActive = false;
    // With the log emptied, the check below proves that Show gave up before it even measured the
    // text.
    tipLog.clear();
    tip.Show(CRect(0, 0, 40, 30), "a long classname", 0);
    EXPECT_FALSE(tip.IsWindowVisible());
    EXPECT_TRUE(tipLog.calls.empty());

    // Brings the tip back, so that the next hiding can come only from the lost focus.
    tip.m_bActive = true;
    tip.Show(CRect(0, 0, 40, 30), "a long classname", 0);
    ASSERT_TRUE(tip.IsWindowVisible());
    // Another application taking the keyboard leaves this one without a focus widget.
    QApplication::focusWidget()->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    tip.Show(CRect(0, 0, 40, 30), "a long classname", 0);
    EXPECT_FALSE(tip.IsWindowVisible());
}

TEST_F(TitleTipTest, TheTipNeverTakesTheFocusOrActivates) {
    tip.Show(CRect(0, 0, 40, 30), "a long classname", 0);
    // Called twice because the first Show places the tip and the second writes its text; neither
    // step may take the focus.
    tip.Show(CRect(0, 0, 40, 30), "a long classname", 0);
    test::settle();
    ASSERT_TRUE(tip.IsWindowVisible());
    EXPECT_EQ(QApplication::focusWidget(), owner);
    EXPECT_EQ(QApplication::activeWindow(), &window);
    const QWidget* popup = tip.GetSafeWnd();
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(popup->objectName(), "ComboboxTitleTip");
}

TEST(TitleTipWithoutWindow, ShowBeforeCreateDoesNothing) {
    CComboTitleTip tip;
    // There is no window yet, so Show has to return before it uses one.
    tip.Show(CRect(0, 0, 10, 30), "a long classname", 0);
    EXPECT_FALSE(tip.IsWindowVisible());
    EXPECT_EQ(tip.GetSafeWnd(), nullptr);
}

// The combo box hands the tip its rectangles while its list is dropped down.
class ComboTitleTipTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setGeometry(100, 100, 400, 300);
        combo = new CColumnComboBox(&window);
        combo->Create(CRect(20, 10, 320, 34), &window);
        ASSERT_TRUE(test::focusWindow(window, *combo));
        combo->TitleTip().SetClientDCFactory(
            [this] { return std::make_unique<RecordingDC>(tipLog); });
        origin = combo->mapToGlobal(QPoint(0, 0));
    }

    // Paints a row as the dropped-down list would. The row's own calls go to the log inside dc, so
    // tipLog holds only what the tip does.
    void paintSelected(int row, const CRect& item) {
        RecordingDC dc;
        DRAWITEMSTRUCT request{row, platform::ODA_DRAWENTIRE, platform::ODS_SELECTED, &dc, item};
        combo->DrawItem(request);
    }

    QWidget window;
    CColumnComboBox* combo = nullptr;  // owned by window
    DcLog tipLog;
    QPoint origin;
};

TEST_F(ComboTitleTipTest, AHighlightedFramedRowHandsTheTipItsLastColumnFrameAndText) {
    combo->InitColumns(2, 0, false, CColumnComboBox::kFramedMode);
    const std::string count(30, '7');
    combo->AddItem("light", 0, 0, 15, 0);
    combo->AddItem(count, 1, 0, 15, 0);
    // The list has to be down before the row is painted, since painting with a closed list hides
    // the tip.
    combo->showPopup();

    // Column 1's frame is (43, 0, 199, 30): the tip gets (48, 0, 204, 30) and the offset 0.
    paintSelected(0, CRect(0, 0, 200, 30));
    ASSERT_TRUE(combo->TitleTip().IsWindowVisible());
    const int left = origin.x() + 48 - 4;
    // The 30 bytes and two spaces measure 192, more than the room of 204 - 48 + 1 = 157, so the
    // tip shows.
    EXPECT_EQ(combo->TitleTip().GetWindowRect(),
              CRect(left, origin.y() + 24, left + 32 * 6 + 1, origin.y() + 55));
    // Exactly one text is measured: the last column's count, not "light".
    EXPECT_EQ(tipLog.named("GetTextExtentPoint32"),
              std::vector<std::string>{"GetTextExtentPoint32 '" + count + "  '"});
}

TEST_F(ComboTitleTipTest, AHighlightedPlainRowHandsTheTipTheWidenedItemAndColumnZero) {
    combo->InitColumns(2, 0, false, 0);
    const std::string classname(40, 'c');
    combo->AddItem(classname, 0, 0, 15, 0);
    combo->showPopup();

    paintSelected(0, CRect(10, 30, 210, 60));
    ASSERT_TRUE(combo->TitleTip().IsWindowVisible());
    // The rectangle (4, 30, 230, 60) at the offset 10.
    const int left = origin.x() + 4 + 10 - 4;
    // The text measures 42 * 6 = 252 against a room of 226 - 19 = 207. The left edge, 4 + 10 - 4,
    // comes back to the item's own left of 10, where column 0's text is painted.
    EXPECT_EQ(combo->TitleTip().GetWindowRect(),
              CRect(left, origin.y() + 54, left + 42 * 6 + 1, origin.y() + 85));
}

TEST_F(ComboTitleTipTest, ClosingTheListOrPaintingWhileItIsClosedHidesTheTip) {
    combo->InitColumns(2, 0, false, CColumnComboBox::kFramedMode);
    combo->AddItem("light", 0, 0, 15, 0);
    combo->AddItem(std::string(30, '7'), 1, 0, 15, 0);
    const auto showTip = [&] {
        combo->showPopup();
        paintSelected(0, CRect(0, 0, 200, 30));
        ASSERT_TRUE(combo->TitleTip().IsWindowVisible());
    };

    showTip();
    combo->hidePopup();
    EXPECT_FALSE(combo->TitleTip().IsWindowVisible());

    showTip();
    // This route does not go through the test's hidePopup call, so the tip has to follow the popup
    // window's own closing too.
    combo->view()->window()->close();  // as a click outside the list closes it
    EXPECT_FALSE(combo->TitleTip().IsWindowVisible());

    tipLog.clear();
    paintSelected(0, CRect(0, 0, 200, 30));
    EXPECT_FALSE(combo->TitleTip().IsWindowVisible());
    EXPECT_TRUE(tipLog.calls.empty()) << "a closed list keeps the tip from painting";
}

}  // namespace
}  // namespace vantor::controls
