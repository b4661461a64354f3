/*
 * Checks the parsing of filter strings made of descriptions and patterns separated by bars, and
 * their conversion to Qt name filters that ignore case.
 */
#include "platform/file_filter.h"

#include <gtest/gtest.h>

#include <QDir>

#include "tests/support/temp_dir.h"

namespace vantor::platform {
namespace {

TEST(FileFilterTest, ParsesDescriptionPatternPairs) {
    // The bar at the end closes the last pair and adds no empty entry; semicolons separate the
    // patterns within one.
    const auto entries = parseFileFilter("Vantor BSP Files (*.BSP)|*.BSP|Text|*.txt;*.ent|");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].description, "Vantor BSP Files (*.BSP)");
    EXPECT_EQ(entries[0].patterns, std::vector<std::string>{"*.BSP"});
    EXPECT_EQ(entries[1].patterns, (std::vector<std::string>{"*.txt", "*.ent"}));
    EXPECT_TRUE(parseFileFilter("").empty());
}

TEST(FileFilterTest, PatternsMatchTheirExtensionInAnyCase) {
    test::TempDir dir;
    for (const char* name : {"dm.bsp", "DM.BSP", "Dm.Bsp", "dm.bsp.txt", "dmbsp", "e.TXT"}) {
        test::writeFile(dir.file(name), "x");
    }
    QDir folder(QString::fromStdString(dir.path()));
    const QStringList filters = qtNameFilters("Vantor BSP Files (*.BSP)|*.BSP|");
    ASSERT_EQ(filters.size(), 1);
    // QFileDialog takes the patterns from the last parentheses of the filter.
    EXPECT_EQ(filters[0], QStringLiteral("Vantor BSP Files (*.BSP) (*.[bB][sS][pP])"));
    folder.setNameFilters({QStringLiteral("*.[bB][sS][pP]")});
    // Matching is made case-sensitive so that only the bracket sets can accept all three
    // spellings.
    folder.setFilter(QDir::Files | QDir::CaseSensitive);
    folder.setSorting(QDir::Name);
    EXPECT_EQ(folder.entryList(), (QStringList{"DM.BSP", "Dm.Bsp", "dm.bsp"}));
}

TEST(FileFilterTest, CaseInsensitivePatternLeavesWildcardsAndBracketsAlone) {
    EXPECT_EQ(caseInsensitivePattern("*.TXT"), "*.[tT][xX][tT]");
    EXPECT_EQ(caseInsensitivePattern("map?_1.*"), "[mM][aA][pP]?_1.*");
    // A set already in brackets is copied as it is; expanding its letters would nest brackets and
    // change what it matches.
    EXPECT_EQ(caseInsensitivePattern("[ab].x"), "[ab].[xX]");
}

TEST(FileFilterTest, DefaultSuffixDropsTheWildcardPart) {
    EXPECT_EQ(defaultSuffix("*.BSP"), "BSP");
    // A pattern without a wildcard part comes back whole.
    EXPECT_EQ(defaultSuffix("TXT"), "TXT");
}

}  // namespace
}  // namespace vantor::platform
