/*
 * Plans rules from the difference of two entity texts, writes them as a rule file, reads that back
 * and applies it to the first text, then compares the outcome with the second. Sides prepares the
 * two texts and their diff; planDiffRules turns them into blocks, ruleFileText into text, and
 * parseRules with applyRules closes the circle. One table covers many kinds of change in both rule
 * forms and both orders, comparing whole results. A second table fixes which blocks are chosen and
 * how many entities end up out of B's order, and the last test fixes the pairs that each block
 * matches by.
 */
#include "batch/diff_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/apply_rules.h"
#include "batch/rule_file.h"
#include "tests/batch/text_of.h"

using namespace vantor;
using batch::RuleDialect;
using test::textOf;

namespace {

// Takes a vector of pairs rather than a map, because the order of the pairs and repeated keys,
// such as two "target" pairs, are part of what is tested.
std::string entity(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out = "{\n";
    for (const auto& [key, value] : pairs) {
        out += "\"" + key + "\" \"" + value + "\"\n";
    }
    return out + "}\n";
}

// These constants are built at start-up in the order they stand, so they must stay above the
// tables that join them. kLamp and kLight2 share their classname on purpose, so that the classname
// alone does not tell them apart.
const std::string kWorld = entity({{"classname", "worldspawn"}, {"message", "m"}});
const std::string kLamp =
    entity({{"classname", "light"}, {"targetname", "lamp"}, {"origin", "0 0 8"}});
const std::string kDoor =
    entity({{"classname", "func_door"}, {"speed", "100"}, {"wait", "4"}, {"origin", "1 2 3"}});
const std::string kHealth = entity({{"classname", "item_health"}, {"origin", "9 9 9"}});
const std::string kLight2 = entity({{"classname", "light"}, {"origin", "5 5 5"}});

// Members are initialised in the order they are declared, whatever the constructor's list says:
// the texts have to come before the sides made from them, and the sides before the diff. The texts
// are kept here so that they live as long as what was made from them.
struct Sides {
    entities::EntityText textA;
    entities::EntityText textB;
    batch::DiffSide a;
    batch::DiffSide b;
    batch::EntityDiff diff;

    Sides(const std::string& bytesA, const std::string& bytesB)
        : textA(textOf(bytesA)),
          textB(textOf(bytesB)),
          a(batch::diffSideOf(textA)),
          b(batch::diffSideOf(textB)),
          diff(batch::diffEntities(a, b)) {}
};

// Turns a text into plain lists of pairs, so that results compare by entity and pair order and not
// by line ends or spacing.
std::vector<std::vector<entities::KeyValue>> entitiesOf(const entities::EntityText& text) {
    std::vector<std::vector<entities::KeyValue>> out;
    for (const auto& e : text.entities()) {
        out.push_back(text.pairsOf(e));
    }
    return out;
}

struct Pair {
    const char* name;
    std::string a;
    std::string b;
};

// Each row is a name for the trace, then A, then B. A new row is run in both forms and both
// orders, so it must be a change that the rules can express without a problem in all four.
const Pair kPairs[] = {
    {"removed", kWorld + kLamp + kDoor, kWorld + kDoor},
    {"added at the end", kWorld + kDoor, kWorld + kDoor + kHealth},
    {"added in the middle", kWorld + kLamp + kDoor + kHealth,
     kWorld + kLamp + kLight2 + kDoor + kHealth},
    {"changed, deleted and inserted pairs", kWorld + kDoor,
     kWorld + entity({{"classname", "func_door"},
                      {"speed", "200"},
                      {"origin", "1 2 3"},
                      {"spawnflags", "1"}})},
    {"pairs in another order", kWorld + kDoor,
     kWorld +
         entity(
             {{"classname", "func_door"}, {"origin", "1 2 3"}, {"wait", "4"}, {"speed", "100"}})},
    {"a key in another case", kWorld + kLamp,
     kWorld + entity({{"classname", "light"}, {"targetname", "lamp"}, {"Origin", "0 0 8"}})},
    {"one of a repeated key changed",
     kWorld + entity({{"classname", "trigger"}, {"target", "a"}, {"target", "b"}}),
     kWorld + entity({{"classname", "trigger"}, {"target", "a"}, {"target", "c"}})},
    {"entities reordered", kWorld + kLamp + kDoor + kHealth, kWorld + kHealth + kLamp + kDoor},
    {"an entity moved before the worldspawn", kLamp + kWorld + kDoor, kWorld + kLamp + kDoor},
    {"an entity duplicated", kWorld + kLamp + kDoor, kWorld + kLamp + kLamp + kDoor},
    {"identical entities both removed", kWorld + kLight2 + kLight2 + kDoor, kWorld + kDoor},
    {"the worldspawn changed", kWorld + kDoor,
     entity({{"classname", "worldspawn"}, {"message", "new"}}) + kDoor},
    {"values an expression would misread",
     kWorld + entity({{"classname", "info"}, {"targetname", "/a.b*c/"}, {"note", "x"}}) +
         entity({{"classname", "info"}, {"targetname", "[x]^$ (y)|z"}, {"note", "x"}}) +
         entity({{"classname", "info"}, {"targetname", "/a.b*c/ "}, {"note", "x"}}),
     kWorld + entity({{"classname", "info"}, {"targetname", "/a.b*c/"}, {"note", "y"}}) +
         entity({{"classname", "info"}, {"targetname", "[x]^$ (y)|z"}, {"note", "/y/"}}) +
         entity({{"classname", "info"}, {"targetname", "/a.b*c/ "}, {"note", "x"}})},
    // Rules compare ignoring case, so the targetname alone does not tell these apart.
    {"values alike but for case",
     kWorld + entity({{"classname", "info"}, {"targetname", "Door"}}) +
         entity({{"classname", "target"}, {"targetname", "door"}, {"n", "1"}}),
     kWorld + entity({{"classname", "info"}, {"targetname", "Door"}, {"n", "2"}}) +
         entity({{"classname", "target"}, {"targetname", "door"}, {"n", "1"}})},
    {"the same", kWorld + kDoor, kWorld + kDoor},
};

}  // namespace

// The rules made are read back as apply reads a rule file, by its own form, and applied to A: in
// B's order with --exact-order, else in the order the rules say they give, worldspawn first.
TEST(DiffRulesTest, RulesMadeFromTwoTextsGiveTheSecondWhenAppliedToTheFirstInBothForms) {
    for (const Pair& pair : kPairs) {
        for (const RuleDialect dialect : {RuleDialect::Modify, RuleDialect::Replace}) {
            for (const batch::RuleOrder order :
                 {batch::RuleOrder::KeepInPlace, batch::RuleOrder::Exact}) {
                const bool exact = order == batch::RuleOrder::Exact;
                SCOPED_TRACE(std::string(pair.name) + ", " + batch::dialectName(dialect) +
                             (exact ? ", exact order" : ""));
                Sides sides(pair.a, pair.b);
                const batch::DiffRules rules =
                    batch::planDiffRules(sides.a, sides.b, sides.diff, dialect, order);
                // No entity may be left without a usable match, since a problem would mean that
                // the rules do not fully give B.
                EXPECT_EQ(rules.problems, 0u);
                const std::string text = batch::ruleFileText(rules, sides.a, sides.b, "a", "b");
                // The check returns its complaint as text, so an empty string means that it
                // passed.
                EXPECT_EQ(batch::checkDiffRules(text, rules, sides.a, sides.b), "") << text;

                std::vector<batch::RuleWarning> warnings;
                // No form is passed in: the reader has to recognise it from the text, and a
                // warning would mean that the generated file is not plain in its own form.
                const batch::RuleSet read = batch::parseRules(text, &warnings);
                // The streamed part is evaluated only when the expectation fails, so warnings[0]
                // is not touched while the vector is empty.
                EXPECT_TRUE(warnings.empty()) << text << warnings[0].message;
                std::string output;
                batch::applyRules(read, sides.textA, &output);
                const auto b = entitiesOf(sides.textB);
                // rules.order lists B's entities by index in the order that the result will have
                // them. For "entities reordered" without exact order, A's worldspawn, lamp, door
                // and health stay as they are, which in B's numbering is 0, 2, 3, 1.
                std::vector<std::vector<entities::KeyValue>> promised;
                for (const std::size_t j : rules.order) {
                    promised.push_back(b[j]);
                }
                const entities::EntityText resultText = textOf(output);
                const auto result = entitiesOf(resultText);
                EXPECT_EQ(result, exact ? b : promised) << text;
                // Tested in both directions: givesBOrder() must be true when the kept-in-place
                // result happens to equal B, as with an entity added at the end, and false when it
                // does not.
                EXPECT_EQ(exact || rules.givesBOrder(), result == b) << text;
                // This holds in every order, even where A has its lamp before the worldspawn.
                EXPECT_EQ(result.front(), b.front()) << text;
            }
        }
    }
}

namespace {

// The blocks in the order they run: F filter, M modify, A add.
std::string kindsOf(const batch::DiffRules& rules) {
    std::string kinds;
    for (const batch::DiffRuleBlock& block : rules.blocks) {
        kinds += block.kind == batch::DiffRuleBlock::Kind::Filter   ? 'F'
                 : block.kind == batch::DiffRuleBlock::Kind::Modify ? 'M'
                                                                    : 'A';
    }
    return kinds;
}

}  // namespace

TEST(DiffRulesTest, EntitiesBKeepsStayInPlaceAndOnlyExactOrderAddsThemAgain) {
    // The two triggers differ in the second of two equal keys, a change that needs a block for one
    // pair among several of the same key.
    const std::string kTrigger =
        entity({{"classname", "trigger"}, {"target", "a"}, {"target", "b"}});
    const std::string kTrigger2 =
        entity({{"classname", "trigger"}, {"target", "a"}, {"target", "c"}});
    const std::string kChangedDoor =
        entity({{"classname", "func_door"}, {"speed", "200"}, {"wait", "4"}, {"origin", "1 2 3"}});
    const struct {
        const char* name;
        RuleDialect dialect;
        std::string a;
        std::string b;
        std::string kinds;       // kept in place
        std::size_t addedAtEnd;  // of them
        // Entities that A and B both have but at different places, left where A has them: 1 when
        // only the health moved, 2 for the pair of twins.
        std::size_t keptInPlace;
        // With exact order, entities are removed and added again so that the additions follow B.
        // For "added in the middle" the door and the health are removed, then the light, the door
        // and the health are added: "FFAAA".
        std::string exactKinds;
    } cases[] = {
        {"added in the middle", RuleDialect::Modify, kWorld + kLamp + kDoor + kHealth,
         kWorld + kLamp + kLight2 + kDoor + kHealth, "A", 1, 0, "FFAAA"},
        {"added in the middle, a later entity changed", RuleDialect::Modify,
         kWorld + kLamp + kDoor + kHealth, kWorld + kLamp + kLight2 + kChangedDoor + kHealth, "MA",
         1, 0, "FFAAA"},
        {"added at the end", RuleDialect::Modify, kWorld + kDoor, kWorld + kDoor + kHealth, "A", 0,
         0, "A"},
        // Moved, not changed: no block at all.
        {"reordered", RuleDialect::Modify, kWorld + kLamp + kDoor + kHealth,
         kWorld + kHealth + kLamp + kDoor, "", 0, 1, "FFFAAA"},
        // Twins cannot be told apart by a filter, so only the exact order has problems here.
        {"twins moved to the end", RuleDialect::Modify,
         kWorld + kLight2 + kLight2 + kLamp + kDoor + kHealth,
         kWorld + kLamp + kDoor + kHealth + kLight2 + kLight2, "", 0, 2, "FFAA"},
        {"reordered and one added before them", RuleDialect::Replace,
         kWorld + kLamp + kDoor + kHealth, kWorld + kLight2 + kHealth + kLamp + kDoor, "A", 1, 1,
         "FFFAAAA"},
        // The key=value form cannot say this change in place, so the entity is added again.
        {"changed beyond the form", RuleDialect::Replace, kWorld + kTrigger + kDoor,
         kWorld + kTrigger2 + kDoor, "FA", 1, 0, "FFAA"},
        // Servers add at the end: only adding every entity again keeps a new worldspawn first,
        // but the key=value form adds a worldspawn first.
        {"a worldspawn put first", RuleDialect::Modify, kLamp + kDoor, kWorld + kLamp + kDoor,
         "FFAAA", 0, 0, "FFAAA"},
        {"a worldspawn put first in the key=value form", RuleDialect::Replace, kLamp + kDoor,
         kWorld + kLamp + kDoor, "A", 0, 0, "FFAAA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sides sides(c.a, c.b);
        // No order is passed, so this is the default, which leaves entities in place.
        const batch::DiffRules rules =
            batch::planDiffRules(sides.a, sides.b, sides.diff, c.dialect);
        EXPECT_EQ(kindsOf(rules), c.kinds);
        EXPECT_EQ(rules.addedAtEnd, c.addedAtEnd);
        EXPECT_EQ(rules.keptInPlace, c.keptInPlace);
        const std::string text = batch::ruleFileText(rules, sides.a, sides.b, "a", "b");
        EXPECT_EQ(batch::checkDiffRules(text, rules, sides.a, sides.b), "") << text;
        // The hint must be in the file exactly when one of the two counts is above zero; where the
        // result already has B's order it would mislead.
        EXPECT_EQ(text.find("--exact-order gives B's order.") != std::string::npos,
                  c.addedAtEnd + c.keptInPlace > 0)
            << text;
        // Planned from the same sides and diff as above, so differing blocks come from the order
        // alone.
        const batch::DiffRules exact =
            batch::planDiffRules(sides.a, sides.b, sides.diff, c.dialect, batch::RuleOrder::Exact);
        EXPECT_EQ(kindsOf(exact), c.exactKinds);
        EXPECT_TRUE(exact.givesBOrder());
    }
}

TEST(DiffRulesTest, EachMatchIsTheFewestPairsThatTellTheEntityApartUnchangedWhereTheyCan) {
    // The lamp is dropped, the second plain light stays, and the styled light, the door and the
    // health each change one thing. That makes one filter and three modify blocks, in A's order.
    const std::string a = kWorld + kLamp + kLight2 +
                          entity({{"classname", "light"}, {"origin", "5 5 5"}, {"style", "1"}}) +
                          kDoor + kHealth;
    const std::string b =
        kWorld + kLight2 + entity({{"classname", "light"}, {"origin", "5 5 5"}, {"style", "2"}}) +
        entity({{"classname", "func_door"}, {"speed", "100"}, {"wait", "4"}, {"origin", "7 7 7"}}) +
        entity({{"classname", "item_health"}, {"origin", "9 9 9"}, {"count", "2"}});
    Sides sides(a, b);
    const batch::DiffRules rules =
        batch::planDiffRules(sides.a, sides.b, sides.diff, RuleDialect::Modify);
    // Stops the test on another count, as the checks below index the blocks directly.
    ASSERT_EQ(rules.blocks.size(), 4u);
    using Kind = batch::DiffRuleBlock::Kind;
    using KV = std::vector<entities::KeyValue>;
    EXPECT_EQ(rules.blocks[0].kind, Kind::Filter);
    // The lamp's origin is unique in A as well, so this also fixes that a targetname is preferred
    // to an origin.
    EXPECT_EQ(rules.blocks[0].match, (KV{{"targetname", "lamp"}}));
    // The two lights share their origin and classname: only the style the block changes tells
    // the changed one apart, so the match takes it as A has it.
    EXPECT_EQ(rules.blocks[1].kind, Kind::Modify);
    EXPECT_EQ(rules.blocks[1].match, (KV{{"style", "1"}}));
    // The door's origin changes, so it is found by its classname.
    EXPECT_EQ(rules.blocks[2].match, (KV{{"classname", "func_door"}}));
    // The health keeps its origin, which comes before its classname.
    EXPECT_EQ(rules.blocks[3].match, (KV{{"origin", "9 9 9"}}));
    // The light with a style shares all its other pairs with its neighbour, yet it counts as told
    // apart, because a match may use a pair that its own block changes.
    EXPECT_EQ(rules.problems, 0u);
}
