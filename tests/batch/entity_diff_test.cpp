#include "batch/entity_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <string>

#include "batch/keyed_hash.h"
#include "batch/sequence_alignment.h"
#include "fileio/byte_source.h"
#include "tests/batch/text_of.h"

using namespace vantor;
using batch::EntityDifference;
using batch::KeyChange;
using test::textOf;

namespace {

std::string entity(const std::string& classname, const std::string& more = "") {
    return "{\n\"classname\" \"" + classname + "\"\n" + more + "}\n";
}

// "-3", "+4", "~3/4": each difference with its entity numbers.
std::vector<std::string> summary(const batch::EntityDiff& diff) {
    std::vector<std::string> out;
    for (const EntityDifference& d : diff.differences) {
        switch (d.kind) {
            case EntityDifference::Kind::Removed:
                out.push_back("-" + std::to_string(d.a));
                break;
            case EntityDifference::Kind::Added:
                out.push_back("+" + std::to_string(d.b));
                break;
            case EntityDifference::Kind::Changed:
                out.push_back("~" + std::to_string(d.a) + "/" + std::to_string(d.b));
                break;
        }
    }
    return out;
}

std::vector<std::string> diffOf(const std::string& a, const std::string& b) {
    return summary(batch::diffEntities(textOf(a), textOf(b)));
}

const std::string kW = entity("worldspawn");
const std::string kL1 = entity("light", "\"origin\" \"1 0 0\"\n");
const std::string kL2 = entity("light", "\"origin\" \"2 0 0\"\n");
const std::string kD = entity("func_door", "\"speed\" \"100\"\n");

}  // namespace

TEST(EntityDiffTest, AlignsEntitiesAsDiffAlignsLines) {
    struct Case {
        std::string name, a, b;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"identical, spacing aside",
         kW + kL1,
         "{  \r\n\"classname\" \"worldspawn\"\t\n}\n" + kL1,
         {}},
        {"added", kW + kL1, kW + kD + kL1, {"+1"}},
        {"removed", kW + kD + kL1, kW + kL1, {"-1"}},
        {"moved", kW + kL1 + kD + kL2, kW + kD + kL2 + kL1, {"-1", "+3"}},
        {"changed in place", kW + kL1 + kD, kW + kL2 + kD, {"~1/1"}},
        {"replaced by another classname", kW + kL1 + kD, kW + kD + kD, {"-1", "+1"}},
        {"changed after an added one", kW + kL1, kW + kD + kL2, {"+1", "~1/2"}},
        {"key order",
         kW + entity("a", "\"x\" \"1\"\n\"y\" \"2\"\n"),
         kW + entity("a", "\"y\" \"2\"\n\"x\" \"1\"\n"),
         {"~1/1"}},
        {"empty against some", "", kW + kL1, {"+0", "+1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(diffOf(c.a, c.b), c.expected);
    }
}

TEST(EntityDiffTest, AChangedEntityListsEachKeyAddedRemovedOrChanged) {
    // The changes are views into the texts, which must outlive them.
    const entities::EntityText a =
        textOf(entity("door", "\"speed\" \"100\"\n\"wait\" \"4\"\n\"t\" \"1\"\n\"t\" \"2\"\n"));
    const entities::EntityText b =
        textOf(entity("door", "\"speed\" \"200\"\n\"t\" \"1\"\n\"spawnflags\" \"1\"\n"));
    const auto diff = batch::diffEntities(a, b);
    ASSERT_EQ(diff.differences.size(), 1u);
    EXPECT_EQ(diff.changed, 1u);
    const auto& keys = diff.differences[0].keys;
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].kind, KeyChange::Kind::Changed);
    EXPECT_EQ(keys[0].key, "speed");
    EXPECT_EQ(keys[0].oldValue, "100");
    EXPECT_EQ(keys[0].newValue, "200");
    EXPECT_EQ(keys[1].kind, KeyChange::Kind::Removed);
    EXPECT_EQ(keys[1].key, "wait");
    EXPECT_EQ(keys[2].kind, KeyChange::Kind::Removed);  // the second "t"
    EXPECT_EQ(keys[2].oldValue, "2");
    EXPECT_EQ(keys[3].kind, KeyChange::Kind::Added);
    EXPECT_EQ(keys[3].newValue, "1");
}

TEST(EntityDiffTest, KeysMadeToCollideUnderAnUnkeyedHashHashApart) {
    // Under a multiply-and-shift hash without a key, flipping the top bit of one word and two
    // bits of the next gives the same hash whatever the seed: k such blocks give 2^k keys that
    // share one hash, and a table of them becomes a list.
    constexpr int kBlocks = 8;
    std::vector<std::string> keys;
    for (unsigned variant = 0; variant < (1u << kBlocks); ++variant) {
        std::string key;
        for (int block = 0; block < kBlocks; ++block) {
            std::string words = "AAAAAAAABBBBBBBB";
            if ((variant >> block) & 1) {
                words[7] = static_cast<char>(words[7] ^ 0x80);
                words[12] = static_cast<char>(words[12] ^ 0x04);
                words[15] = static_cast<char>(words[15] ^ 0x80);
            }
            key += words;
        }
        keys.push_back(key);
    }
    std::vector<std::uint64_t> hashes;
    std::string text;
    for (const std::string& key : keys) {
        batch::KeyedHash hash;
        hash.addPiece(key);
        hashes.push_back(hash.finish());
        text += "{\n\"" + key + "\" \"v\"\n}\n";
    }
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end());
    // Pieces are framed: the same bytes cut apart elsewhere hash apart.
    batch::KeyedHash ab;
    ab.addPiece("ab");
    ab.addPiece("c");
    batch::KeyedHash bc;
    bc.addPiece("a");
    bc.addPiece("bc");
    EXPECT_NE(ab.finish(), bc.finish());
    // And the diff still tells them apart and pairs equal ones.
    const std::string dropped = text.substr(text.find("}\n") + 2);
    EXPECT_EQ(diffOf(text, text), std::vector<std::string>{});
    EXPECT_EQ(diffOf(text, dropped), std::vector<std::string>{"-0"});
}

TEST(SequenceAlignmentTest, KeepsALongestCommonSubsequenceOfSmallInputs) {
    const std::vector<std::uint32_t> a = {1, 2, 3, 1, 2, 2, 1};
    const std::vector<std::uint32_t> b = {3, 2, 1, 2, 1, 3};
    const auto kept = batch::alignSequences(a, b, 4);
    EXPECT_EQ(kept.size(), 4u);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        EXPECT_EQ(a[kept[k].first], b[kept[k].second]);
        if (k > 0) {
            EXPECT_LT(kept[k - 1].first, kept[k].first);
            EXPECT_LT(kept[k - 1].second, kept[k].second);
        }
    }
}

TEST(SequenceAlignmentTest, LargeUnrelatedOrShuffledInputsTakeLinearTime) {
    constexpr std::uint32_t n = 200000;
    std::vector<std::uint32_t> a(n);
    std::iota(a.begin(), a.end(), 0u);
    std::vector<std::uint32_t> unrelated(n);
    std::iota(unrelated.begin(), unrelated.end(), n);
    std::vector<std::uint32_t> shuffled = a;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    // Every symbol twice: no symbol is unique, so nothing anchors.
    std::vector<std::uint32_t> doubled(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        doubled[i] = i / 2;
    }
    std::vector<std::uint32_t> doubledReversed(doubled.rbegin(), doubled.rend());

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(batch::alignSequences(a, unrelated, 2 * n).empty());
    EXPECT_FALSE(batch::alignSequences(a, shuffled, n).empty());
    batch::alignSequences(doubled, doubledReversed, n);
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10.0);
}

namespace {

// A side read as diff reads a file: each entity handed over as it closes. No size is hinted, so
// the text grows, and moves, while it is read.
batch::DiffSide sideOf(const std::string& bytes, entities::EntityText& text) {
    batch::DiffSide side;
    fileio::MemorySource source(bytes);
    entities::EntityTextError error;
    EXPECT_TRUE(entities::readEntityText(source, 0, text, error, side, entities::KeptBytes::All));
    side.attach(text.text());
    return side;
}

}  // namespace

TEST(DiffSideTest, AlikeEntitiesShareARecordAndDiffAsTheModelDoes) {
    // Many empty entities, the same pairs written with other line ends and spacing, and distinct
    // entities far enough apart that each is numbered after later ones were read.
    std::string a;
    std::string b;
    for (int i = 0; i < 200; ++i) {
        a += "{\n}\n";
        b += i % 2 ? "{\r\n}\r\n" : "{\n}\n";
        if (i % 40 == 7) {
            a += entity("light", "\"targetname\" \"l" + std::to_string(i) + "\"\n");
            b += "{\r\n\"classname\" \"light\"\r\n\"targetname\" \"l" +
                 std::to_string(i + (i == 87)) + "\"\r\n}\r\n";
        }
    }
    entities::EntityText textA;
    entities::EntityText textB;
    const batch::DiffSide sideA = sideOf(a, textA);
    batch::DiffSide sideB = sideOf(b, textB);
    ASSERT_EQ(sideA.size(), 205u);
    ASSERT_EQ(sideB.size(), 205u);
    EXPECT_EQ(sideA.distinctCount(), 6u);
    EXPECT_EQ(sideB.distinctCount(), 6u);
    EXPECT_EQ(sideB.valueOf(8, "TargetName"), "l7");
    EXPECT_EQ(sideB.pairsOf(8),
              (std::vector<entities::KeyValue>{{"classname", "light"}, {"targetname", "l7"}}));
    EXPECT_TRUE(sideB.pairsOf(0).empty());

    const auto diff = batch::diffEntities(sideA, sideB);
    EXPECT_EQ(summary(diff), summary(batch::diffEntities(textOf(a), textOf(b))));
    ASSERT_EQ(summary(diff), (std::vector<std::string>{"~90/90"}));
    ASSERT_EQ(diff.differences[0].keys.size(), 1u);
    EXPECT_EQ(diff.differences[0].keys[0].newValue, "l88");
    // Numbered as a is, b still gives its own entities' pairs.
    EXPECT_EQ(sideB.valueOf(90, "targetname"), "l88");
}
