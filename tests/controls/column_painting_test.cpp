/*
 * Pins the drawing calls an owner-drawn combo box issues for one row. A painting test sets the
 * columns with InitColumns, fills cells and sends DrawItem a request whose device context records
 * calls as strings; paint() wraps this and drops the measuring calls. The PaintCase table runs the
 * same two cells through framed and plain mode, check boxes and draw states, and the tests after
 * it take up empty cells, format flags, the item -1, the column limit and the column widths.
 * Expected coordinates follow from kItem and 6 pixels a byte, so changing either one shifts them.
 */
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "controls/column_combo_box.h"
#include "platform/draw_constants.h"
#include "platform/recording_dc.h"

namespace vantor::controls {
namespace {

using platform::CRect;
using platform::RecordingDC;
using Calls = std::vector<std::string>;

// Not zero, yet it paints without frames. Plain text in column 0 starts at L = 10 and in column 1
// at 10 + 42 + 2 = 54; a single column starts at L + 2 = 12. The focus rectangle of a selected
// plain row reaches from L - 6 = 4 to R + 20 = 230.
constexpr int kPlain = 0x1000;
constexpr int kFramed = CColumnComboBox::kFramedMode;
// The item's rectangle: L 10, T 30, R 210, B 60.
const CRect kItem(10, 30, 210, 60);

// Everything but the measuring, which the column widths do when they like.
Calls drawing(const platform::DcLog& log) {
    Calls calls;
    for (const std::string& call : log.calls) {
        // With the start position 0, rfind can match only at the beginning, so this is a prefix
        // test; a DrawText call whose text held the function's name would be kept.
        if (call.rfind("GetTextExtentPoint32", 0) != 0) {
            calls.push_back(call);
        }
    }
    return calls;
}

// Uses a new device context for each call, so the log holds this one painting and a test can paint
// the same combo box several times. The item may be -1, the item of an empty list.
Calls paint(CColumnComboBox& combo, int item, unsigned state, unsigned action = 0) {
    RecordingDC dc;
    DRAWITEMSTRUCT request;
    request.itemID = item;
    request.itemState = state;
    request.itemAction = action;
    request.hDC = &dc;
    request.rcItem = kItem;
    combo.DrawItem(request);
    return drawing(dc.log());
}

// Row 0: "light" (30 pixels at 6 a byte, so a column-0 frame of 42) and "12".
void fillRows(CColumnComboBox& combo) {
    // The arguments are text, column and row, then two values that stay 15 and 0 throughout these
    // tests.
    combo.AddItem("light", 0, 0, 15, 0);
    combo.AddItem("12", 1, 0, 15, 0);
}

struct PaintCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    int columns;
    int mode;
    bool checkBoxes;
    unsigned state;
    // Kept apart from state because ODA_FOCUS highlights a framed row even when ODS_SELECTED is
    // not set.
    unsigned action;
    // Compared as a whole list, so order counts as much as coordinates: the check box comes before
    // the texts in plain mode but after the last edge in framed mode.
    Calls expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of PaintCase; without it a failure would show raw bytes.
void PrintTo(const PaintCase& paintCase, std::ostream* out) {
    *out << paintCase.name;
}

const Calls kNormalColours{"SetTextColor COLOR_WINDOWTEXT", "SetBkColor COLOR_WINDOW"};
const Calls kHighlightColours{"SetTextColor COLOR_HIGHLIGHTTEXT", "SetBkColor COLOR_HIGHLIGHT"};

// Takes the second part as Calls so that the table can pass a braced list of strings.
Calls join(const Calls& first, const Calls& second) {
    Calls all = first;
    all.insert(all.end(), second.begin(), second.end());
    return all;
}

class ColumnPaintingTest : public ::testing::TestWithParam<PaintCase> {};

TEST_P(ColumnPaintingTest, PaintsTheItemAsItsDrawStateSays) {
    const PaintCase& c = GetParam();
    CColumnComboBox combo;
    combo.InitColumns(c.columns, 0, c.checkBoxes, c.mode);
    fillRows(combo);
    EXPECT_EQ(paint(combo, 0, c.state, c.action), c.expected);
}

// In framed mode column 0's frame starts at L + 1 = 11 and is its widest text plus 12 wide, so it
// ends at 11 + 42 = 53. The last frame starts there and runs to R - 1 = 209. Its text starts 4
// inside, at 57, in a rectangle ending 300 after the frame's left, at 353. Text in an earlier
// column starts 2 inside, in a rectangle of no width (13 to 13), and shows only because 0x924
// includes DT_NOCLIP (0x100). A highlighted framed row is filled from L + 1 to R - 2.
INSTANTIATE_TEST_SUITE_P(
    DrawStates, ColumnPaintingTest,
    ::testing::Values(
        PaintCase{"FramedTwoColumns", 2, kFramed, false, 0, platform::ODA_DRAWENTIRE,
                  join(kNormalColours,
                       {"FillRect 10,30,210,60 COLOR_WINDOW", "DrawText 'light' 13,31,13,60 0x924",
                        "DrawEdge 11,30,53,60 6 0xf", "DrawText '12' 57,31,353,60 0x924",
                        "DrawEdge 53,30,209,60 6 0xf"})},
        PaintCase{"FramedTwoColumnsSelected", 2, kFramed, false, platform::ODS_SELECTED, 0,
                  join(kHighlightColours,
                       {"FillRect 11,30,208,60 COLOR_HIGHLIGHT",
                        "DrawText 'light' 13,31,13,60 0x924", "DrawEdge 11,30,53,60 6 0xf",
                        "DrawText '12' 57,31,353,60 0x924", "DrawEdge 53,30,209,60 6 0xf"})},
        PaintCase{"FramedFocusChangeOfAnUnselectedItemHighlights", 2, kFramed, false, 0,
                  platform::ODA_FOCUS,
                  join(kHighlightColours,
                       {"FillRect 11,30,208,60 COLOR_HIGHLIGHT",
                        "DrawText 'light' 13,31,13,60 0x924", "DrawEdge 11,30,53,60 6 0xf",
                        "DrawText '12' 57,31,353,60 0x924", "DrawEdge 53,30,209,60 6 0xf"})},
        PaintCase{"FramedWithCheckBoxes", 2, kFramed, true, 0, 0,
                  join(kNormalColours,
                       {"FillRect 10,30,210,60 COLOR_WINDOW", "DrawText 'light' 13,31,13,60 0x924",
                        "DrawEdge 11,30,53,60 6 0xf", "DrawText '12' 57,31,353,60 0x924",
                        "DrawEdge 53,30,209,60 6 0xf", "DrawFrameControl 193,30,211,60 4 0x0"})},
        PaintCase{
            "FramedSelectedWithCheckBoxes", 2, kFramed, true, platform::ODS_SELECTED, 0,
            join(kHighlightColours,
                 {"FillRect 11,30,208,60 COLOR_HIGHLIGHT", "DrawText 'light' 13,31,13,60 0x924",
                  "DrawEdge 11,30,53,60 6 0xf", "DrawText '12' 57,31,353,60 0x924",
                  "DrawEdge 53,30,209,60 6 0xf", "DrawFrameControl 194,30,211,60 4 0x400"})},
        PaintCase{"FramedOneColumnStartsItsTextAtLPlus5", 1, kFramed, false, 0, 0,
                  join(kNormalColours,
                       {"FillRect 10,30,210,60 COLOR_WINDOW", "DrawText 'light' 15,31,311,60 0x924",
                        "DrawEdge 11,30,209,60 6 0xf"})},
        PaintCase{"PlainTwoColumnsStartColumnZeroAtL", 2, kPlain, false, 0, 0,
                  join(kNormalColours, {"FillRect 10,30,210,60 COLOR_WINDOW",
                                        "TabbedTextOut 'light' 10,30 origin 10",
                                        "TabbedTextOut '12' 54,30 origin 54"})},
        PaintCase{"PlainOneColumnStartsItsTextAtLPlus2", 1, kPlain, false, 0, 0,
                  join(kNormalColours, {"FillRect 10,30,210,60 COLOR_WINDOW",
                                        "TabbedTextOut 'light' 12,30 origin 12"})},
        PaintCase{
            "PlainSelected", 2, kPlain, false, platform::ODS_SELECTED, 0,
            join(kHighlightColours,
                 {"FillRect 10,30,210,60 COLOR_HIGHLIGHT", "TabbedTextOut 'light' 10,30 origin 10",
                  "TabbedTextOut '12' 54,30 origin 54", "DrawFocusRect 4,30,230,60"})},
        PaintCase{
            "PlainWithCheckBoxes", 2, kPlain, true, 0, 0,
            join(kNormalColours,
                 {"FillRect 10,30,210,60 COLOR_WINDOW", "DrawFrameControl 193,30,211,60 4 0x0",
                  "DrawFocusRect 10,30,210,60", "TabbedTextOut 'light' 10,30 origin 10",
                  "TabbedTextOut '12' 54,30 origin 54"})},
        PaintCase{
            "PlainSelectedWithCheckBoxes", 2, kPlain, true, platform::ODS_SELECTED, 0,
            join(kHighlightColours,
                 {"FillRect 10,30,210,60 COLOR_HIGHLIGHT", "DrawFrameControl 193,30,211,60 4 0x400",
                  "TabbedTextOut 'light' 10,30 origin 10", "TabbedTextOut '12' 54,30 origin 54",
                  "DrawFocusRect 4,30,230,60"})}),
    [](const ::testing::TestParamInfo<PaintCase>& param) { return std::string(param.param.name); });

// Column 0 has no text to measure, so its frame runs from 11 to 11, without the usual 12 of
// padding. Column 1 starts there and takes 12 + 12 = 24, up to 35.
TEST(ColumnPainting, AnEmptyCellHasAZeroWidthFrameAndTheNextColumnStartsWhereItEnds) {
    CColumnComboBox combo;
    combo.InitColumns(3, 0, false, kFramed);
    combo.AddItem("12", 1, 0, 15, 0);
    combo.AddItem("end", 2, 0, 15, 0);
    EXPECT_EQ(
        paint(combo, 0, 0),
        join(kNormalColours, {"FillRect 10,30,210,60 COLOR_WINDOW", "DrawEdge 11,30,11,60 6 0xf",
                              "DrawText '12' 13,31,13,60 0x924", "DrawEdge 11,30,35,60 6 0xf",
                              "DrawText 'end' 39,31,335,60 0x924", "DrawEdge 35,30,209,60 6 0xf"}));
}

TEST(ColumnPainting, ExtraFormatFlagsJoinTheFixedOnesAndAnAmpersandStaysText) {
    CColumnComboBox combo;
    combo.InitColumns(1, platform::DT_RIGHT, false, kFramed);
    combo.AddItem("a&b", 0, 0, 15, 0);
    const Calls calls = paint(combo, 0, 0);
    // Must stop the test on failure, as calls[3] is read next. The five are two colours, the fill,
    // the text and the edge.
    ASSERT_EQ(calls.size(), 5u);
    // 0x926 is the usual 0x924 with DT_RIGHT (0x2) added; the rectangle is the same as for
    // left-aligned text.
    EXPECT_EQ(calls[3], "DrawText 'a&b' 15,31,311,60 0x926") << "DT_NOPREFIX (0x800) is set";
}

TEST(ColumnPainting, TheEmptyListItemPaintsFramesWithoutText) {
    CColumnComboBox combo;
    combo.InitColumns(2, 0, false, kFramed);
    EXPECT_EQ(paint(combo, -1, 0),
              join(kNormalColours, {"FillRect 10,30,210,60 COLOR_WINDOW",
                                    "DrawEdge 11,30,11,60 6 0xf", "DrawEdge 11,30,209,60 6 0xf"}));
}

TEST(ColumnPainting, WithCheckBoxesTheMarkedRowIsPaintedASecondTimeTicked) {
    // No operation marks a row, so only the item -1 of an empty list meets the marked row -1.
    CColumnComboBox combo;
    combo.InitColumns(1, 0, true, kFramed);
    const Calls calls = paint(combo, -1, 0);
    // The second pass. Its check box has the state 0x400, where an unselected row of the table has
    // 0x0.
    const Calls marked(calls.end() - 5, calls.end());
    EXPECT_EQ(marked, join(kNormalColours,
                           {"FillRect 10,30,210,60 COLOR_WINDOW", "DrawEdge 11,30,209,60 6 0xf",
                            "DrawFrameControl 193,30,211,60 4 0x400"}));
    // Two passes of five calls: two colours, the fill, one edge and the check box.
    EXPECT_EQ(calls.size(), 10u);
}

TEST(ColumnPainting, MoreThanFiveColumnsPaintTheFiveOfTheGrid) {
    CColumnComboBox combo;
    combo.InitColumns(9, 0, false, kFramed);
    combo.AddItem("a", 0, 0, 15, 0);
    RecordingDC dc;
    DRAWITEMSTRUCT request{0, 0, 0, &dc, kItem};
    combo.DrawItem(request);
    // Columns without text get a frame too, so the count shows the limit and not the number of
    // filled cells.
    EXPECT_EQ(dc.log().named("DrawEdge").size(), 5u);
}

TEST(ColumnPainting, ColumnFramesFollowTheWidestTextOfTheColumnAcrossRows) {
    CColumnComboBox combo;
    combo.InitColumns(2, 0, false, kFramed);
    fillRows(combo);
    combo.AddItem("info_player_start", 0, 1, 15, 0);  // 102 pixels: a frame of 114
    combo.AddItem("1", 1, 1, 15, 0);

    // Without check boxes the last call is column 1's edge, whose left side gives away column 0's
    // width: 11 + 114 = 125.
    const auto columnOneFrame = [&](int row) { return paint(combo, row, 0).back(); };
    EXPECT_EQ(columnOneFrame(0), "DrawEdge 125,30,209,60 6 0xf");
    EXPECT_EQ(columnOneFrame(1), "DrawEdge 125,30,209,60 6 0xf");

    // Shortening the widest text must narrow the column again: "light" is now the widest, so the
    // edge returns to 11 + 42 = 53.
    combo.SetItemText("info", 0, 1, 15, 0);
    EXPECT_EQ(columnOneFrame(0), "DrawEdge 53,30,209,60 6 0xf") << "measured again after a change";

    combo.ResetContent();
    combo.AddItem("ab", 0, 0, 15, 0);
    combo.AddItem("1", 1, 0, 15, 0);
    // 11 + 12 + 12 = 35; a leftover "light" would still give 53.
    EXPECT_EQ(columnOneFrame(0), "DrawEdge 35,30,209,60 6 0xf")
        << "rows left over from an earlier fill do not count";
}

TEST(ColumnPainting, MeasureItemAnswers30InFramedModeAndLeavesThePlatformsHeightOtherwise) {
    for (const auto& [mode, height] : {std::pair{kFramed, 30}, std::pair{kPlain, 17}}) {
        SCOPED_TRACE(mode);
        CColumnComboBox combo;
        combo.InitColumns(2, 0, false, mode);
        // The height goes in as 17 so that plain mode can be seen to leave it alone; the width 120
        // must come back unchanged in both modes.
        MEASUREITEMSTRUCT request{0, 120, 17};
        combo.MeasureItem(request);
        EXPECT_EQ(request.itemHeight, height);
        EXPECT_EQ(request.itemWidth, 120);
    }
}

}  // namespace
}  // namespace vantor::controls
