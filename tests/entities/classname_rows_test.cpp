/*
 * Pins how PlainClassnameRows turns single cells, given as text, column and row, into a list of
 * entries and a table of two-text rows. AddItem can append an entry, SetItemText changes cells of
 * entries already there, and GetItemText reads a cell back.
 */
#include "entities/classname_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vantor::entities::PlainClassnameRows;
using Row = PlainClassnameRows::Row;

TEST(PlainClassnameRows, ARowStartedByItsFirstCellMakesOneEntryNamedAfterIt) {
    PlainClassnameRows rows;
    EXPECT_EQ(rows.AddItem("light", 0, 0, 15, 0), 0);
    rows.AddItem("3", 1, 0, 15, 0);
    EXPECT_EQ(rows.entries(), std::vector<std::string>{"light"});
    EXPECT_EQ(rows.rows(), (std::vector<Row>{{"light", "3"}}));
}

TEST(PlainClassnameRows, EveryChangeOfRowBetweenCallsAppendsAnEntry) {
    PlainClassnameRows rows;
    rows.AddItem("a", 0, 0, 15, 0);
    rows.AddItem("b", 0, 1, 15, 0);
    rows.AddItem("c", 1, 0, 15, 0);
    EXPECT_EQ(rows.entries(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(rows.rows(), (std::vector<Row>{{"a", "c"}, {"b", ""}, {"", ""}}));

    // The last cell added was on row 0, and so is the next one. "d" gets an entry only because the
    // reset also forgets which row came last.
    rows.ResetContent();
    EXPECT_EQ(rows.GetCount(), 0);
    rows.AddItem("d", 0, 0, 15, 0);
    EXPECT_EQ(rows.entries(), std::vector<std::string>{"d"});
}

TEST(PlainClassnameRows, SetItemTextStoresOnlyCellsOfExistingEntries) {
    PlainClassnameRows rows;
    rows.AddItem("light", 0, 0, 15, 0);
    rows.AddItem("1", 1, 0, 15, 0);
    rows.AddItem("info_null", 0, 1, 15, 0);
    // Two entries exist, so row 2 is just past the end. Spelling out the first std::pair lets the
    // list's type be deduced.
    for (const auto& [column, row] : {std::pair{1, 2}, {1, -1}, {5, 0}, {-1, 0}}) {
        SCOPED_TRACE(testing::Message() << "column " << column << ", row " << row);
        EXPECT_EQ(rows.SetItemText("9", column, row, 15, 0), -1);
    }
    EXPECT_EQ(rows.SetItemText("2", 1, 1, 15, 0), 1);
    EXPECT_EQ(rows.SetItemText("renamed", 0, 1, 15, 0), 1);
    EXPECT_EQ(rows.entries(), (std::vector<std::string>{"light", "info_null"}));
    EXPECT_EQ(rows.rows(), (std::vector<Row>{{"light", "1"}, {"renamed", "2"}}));
}

TEST(PlainClassnameRows, ACellNeverSetReadsEmpty) {
    PlainClassnameRows rows;
    std::string text = "stale";
    EXPECT_EQ(rows.GetItemText(1, 0, text), 0);
    EXPECT_EQ(text, "");
    rows.AddItem("light", 0, 0, 15, 0);
    EXPECT_EQ(rows.GetItemText(4, 0, text), 0);
    // The result is the text's length, 5 for "light".
    EXPECT_EQ(rows.GetItemText(0, 0, text), 5);
    EXPECT_EQ(text, "light");
}
