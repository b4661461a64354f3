/*
 * Tests a combo box that keeps a grid of cell texts beside its ordinary list of entries. AddItem
 * fills a cell, and appends a list entry when its row differs from that of the call before, so the
 * cells of one row have to be given one after another. SetItemText changes a cell without touching
 * the list, GetItemText reads one, and ResetContent clears the list but not the cells. The last
 * test lets CensusClassnames fill the box from a file.
 */
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>
#include <string>

#include "controls/column_combo_box.h"
#include "entities/census.h"
#include "platform/combo_items.h"
#include "platform/draw_constants.h"
#include "tests/support/temp_dir.h"

namespace vantor::controls {
namespace {

using platform::CB_ERR;

std::string cell(const CColumnComboBox& combo, int column, int row) {
    // GetItemText must overwrite this: were the text left alone, the result would be "unchanged"
    // and not empty.
    std::string text = "unchanged";
    combo.GetItemText(column, row, text);
    return text;
}

class ColumnGridTest : public ::testing::Test {
protected:
    ColumnGridTest() { combo.InitColumns(2, 0, false, CColumnComboBox::kFramedMode); }

    // A census row: the classname starts the row, the count follows.
    void addRow(const std::string& classname, const std::string& count) {
        // The count is the next free row and is read before the first AddItem raises it. Both
        // calls use that row, so the first appends the entry and the second only fills a cell.
        const int row = combo.GetCount();
        combo.AddItem(classname, 0, row, 15, 0);
        combo.AddItem(count, 1, row, 15, 0);
    }

    CColumnComboBox combo;
};

TEST_F(ColumnGridTest, ANewRowOfClassnameAndCountAppendsOneEntryNamedByTheClassname) {
    EXPECT_EQ(combo.AddItem("light", 0, 0, 15, 0), 0);
    combo.AddItem("3", 1, 0, 15, 0);

    ASSERT_EQ(combo.GetCount(), 1);
    EXPECT_EQ(platform::comboItemBytes(combo, 0), "light");
    EXPECT_EQ(cell(combo, 0, 0), "light");
    EXPECT_EQ(cell(combo, 1, 0), "3");
}

TEST_F(ColumnGridTest, EveryChangeOfRowBetweenCallsAppendsAnEntry) {
    // The rows go 0, 1, 0, so each call changes row and appends. The third writes cell (1, 0) but
    // lands at entry 2: entry index and grid row agree only while rows are added in order.
    EXPECT_EQ(combo.AddItem("a", 0, 0, 15, 0), 0);
    EXPECT_EQ(combo.AddItem("b", 1, 1, 15, 0), 1);
    EXPECT_EQ(combo.AddItem("c", 1, 0, 15, 0), 2);

    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(platform::comboItemBytes(combo, 2), "c");
    EXPECT_EQ(cell(combo, 0, 0), "a");
    EXPECT_EQ(cell(combo, 1, 0), "c");
    EXPECT_EQ(cell(combo, 1, 1), "b");
}

TEST_F(ColumnGridTest, ResetContentEmptiesListAndEditFieldAndForgetsTheLastRow) {
    addRow("light", "1");
    combo.setCurrentIndex(0);

    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.currentText(), "");
    EXPECT_EQ(cell(combo, 0, 0), "light") << "cells keep their texts until overwritten";

    // Row 0 was also the last row before the reset; had it been remembered, this call would fill
    // the cell and append nothing.
    EXPECT_EQ(combo.AddItem("info", 0, 0, 15, 0), 0) << "the same row as before appends again";
    EXPECT_EQ(combo.GetCount(), 1);
}

TEST_F(ColumnGridTest, AddingEntriesLeavesTheEditFieldAndSelectsNothing) {
    combo.setEditText("Light");
    addRow("light", "1");
    addRow("info", "2");

    // QComboBox by itself makes the first entry added to an empty box current, which would replace
    // the typed text.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.currentText(), "Light");
}

TEST_F(ColumnGridTest, SetItemTextStoresOnlyCellsOfRowsThatHaveAnEntry) {
    addRow("light", "1");
    addRow("info", "2");

    struct Case {
        int column;
        int row;
        int result;
    };
    // Rows 0 and 1 have entries, row 2 does not. Column 4 is accepted and column 5 refused,
    // although the box was set up with 2 columns. A successful call returns the row.
    for (const Case c : {Case{1, 2, CB_ERR}, Case{1, -1, CB_ERR}, Case{-1, 0, CB_ERR},
                         Case{5, 0, CB_ERR}, Case{1, 1, 1}, Case{4, 0, 0}}) {
        SCOPED_TRACE("column " + std::to_string(c.column) + " row " + std::to_string(c.row));
        const std::string before = cell(combo, c.column, c.row);
        EXPECT_EQ(combo.SetItemText("0", c.column, c.row, 15, 0), c.result);
        EXPECT_EQ(cell(combo, c.column, c.row), c.result == CB_ERR ? before : "0");
    }
    EXPECT_EQ(platform::comboItemBytes(combo, 1), "info") << "the entry's string stays";
    EXPECT_EQ(combo.GetCount(), 2);
}

TEST_F(ColumnGridTest, ACellNeverSetReadsAsEmpty) {
    // Cells outside the grid read as empty as well, and the return value is 0 in both cases, so it
    // does not tell a caller that a cell is missing.
    for (const auto& [column, row] : {std::pair{3, 7}, std::pair{0, 199}, std::pair{-1, 0},
                                      std::pair{5, 0}, std::pair{0, 5000}}) {
        SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
        std::string text = "stale";
        EXPECT_EQ(combo.GetItemText(column, row, text), 0);
        EXPECT_EQ(text, "");
    }
}

TEST_F(ColumnGridTest, TheGridGrowsWithTheListSoThatEveryClassnameHasItsRow) {
    for (int i = 0; i < 250; ++i) {
        addRow("class_" + std::to_string(i), std::to_string(i + 1));
    }
    ASSERT_EQ(combo.GetCount(), 250);
    EXPECT_EQ(cell(combo, 0, 249), "class_249");
    // Cell (1, 230) held "231" before, and the call returns the row it changed.
    EXPECT_EQ(combo.SetItemText("0", 1, 230, 15, 0), 230);
    EXPECT_EQ(cell(combo, 1, 230), "0");
}

TEST_F(ColumnGridTest, AddItemRefusesCellsOutsideTheGridAndAppendsNothing) {
    addRow("light", "1");
    for (const auto& [column, row] :
         {std::pair{5, 1}, std::pair{-1, 1}, std::pair{0, -2}, std::pair{0, 5000}}) {
        SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
        EXPECT_EQ(combo.AddItem("x", column, row, 15, 0), CB_ERR);
        EXPECT_EQ(combo.GetCount(), 1);
        EXPECT_EQ(cell(combo, 0, row), "");
    }
    EXPECT_EQ(combo.AddItem("next", 0, 1, 15, 0), 1) << "the last row stays what it was";
}

TEST_F(ColumnGridTest, TypingInTheEditFieldNeitherAddsEntriesNorCompletes) {
    addRow("light_spot", "1");
    QLineEdit* edit = combo.lineEdit();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // An editable QComboBox by default completes typed text inline and adds it as an entry on
    // Return; here "light" must not become "light_spot".
    QTest::keyClicks(edit, "light");
    QTest::keyClick(edit, Qt::Key_Return);

    EXPECT_EQ(combo.GetCount(), 1);
    EXPECT_EQ(combo.currentText(), "light");
}

TEST_F(ColumnGridTest, TheCensusFillsTheComboBoxRowByRow) {
    test::TempDir dir;
    const std::string path = dir.file("e.txt");
    // Light and LIGHT are counted together under light, which keeps the place of its first entity,
    // ahead of worldspawn.
    test::writeFile(path,
                    "{\n\"classname\" \"Light\"\n}\n{\n\"classname\" \"worldspawn\"\n}\n"
                    "{\n\"classname\" \"LIGHT\"\n}\n");
    combo.ResetContent();
    const entities::CensusResult result = entities::CensusClassnames(path, combo);

    EXPECT_TRUE(result.purgeEnabled());
    ASSERT_EQ(combo.GetCount(), 2);
    EXPECT_EQ(platform::comboItemBytes(combo, 0), "light");
    EXPECT_EQ(cell(combo, 1, 0), "2");
    EXPECT_EQ(platform::comboItemBytes(combo, 1), "worldspawn");
    EXPECT_EQ(cell(combo, 1, 1), "1");
}

}  // namespace
}  // namespace vantor::controls
