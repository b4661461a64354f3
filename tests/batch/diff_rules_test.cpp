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

std::string entity(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out = "{\n";
    for (const auto& [key, value] : pairs) {
        out += "\"" + key + "\" \"" + value + "\"\n";
    }
    return out + "}\n";
}

const std::string kWorld = entity({{"classname", "worldspawn"}, {"message", "m"}});
const std::string kLamp =
    entity({{"classname", "light"}, {"targetname", "lamp"}, {"origin", "0 0 8"}});
const std::string kDoor =
    entity({{"classname", "func_door"}, {"speed", "100"}, {"wait", "4"}, {"origin", "1 2 3"}});
const std::string kHealth = entity({{"classname", "item_health"}, {"origin", "9 9 9"}});
const std::string kLight2 = entity({{"classname", "light"}, {"origin", "5 5 5"}});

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

// The rules made are read back as apply reads a rule file, by its own form, and applied to A.
TEST(DiffRulesTest, RulesMadeFromTwoTextsGiveTheSecondWhenAppliedToTheFirstInBothForms) {
    for (const Pair& pair : kPairs) {
        for (const RuleDialect dialect : {RuleDialect::Modify, RuleDialect::Replace}) {
            SCOPED_TRACE(std::string(pair.name) + ", " + batch::dialectName(dialect));
            Sides sides(pair.a, pair.b);
            const batch::DiffRules rules =
                batch::planDiffRules(sides.a, sides.b, sides.diff, dialect);
            EXPECT_EQ(rules.problems, 0u);
            const std::string text = batch::ruleFileText(rules, sides.a, sides.b, "a", "b");
            EXPECT_EQ(batch::checkDiffRules(text, dialect, sides.a, sides.b), "") << text;

            std::vector<batch::RuleWarning> warnings;
            const batch::RuleSet read = batch::parseRules(text, &warnings);
            EXPECT_TRUE(warnings.empty()) << text << warnings[0].message;
            std::string output;
            batch::applyRules(read, sides.textA, &output);
            EXPECT_EQ(entitiesOf(textOf(output)), entitiesOf(sides.textB)) << text;
        }
    }
}

TEST(DiffRulesTest, EachMatchIsTheFewestPairsThatTellTheEntityApartUnchangedWhereTheyCan) {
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
    ASSERT_EQ(rules.blocks.size(), 4u);
    using Kind = batch::DiffRuleBlock::Kind;
    using KV = std::vector<entities::KeyValue>;
    EXPECT_EQ(rules.blocks[0].kind, Kind::Filter);
    EXPECT_EQ(rules.blocks[0].match, (KV{{"targetname", "lamp"}}));
    // The two lights share their origin and classname: only the style the block changes tells
    // the changed one apart, so the match takes it as A has it.
    EXPECT_EQ(rules.blocks[1].kind, Kind::Modify);
    EXPECT_EQ(rules.blocks[1].match, (KV{{"style", "1"}}));
    // The door's origin changes, so it is found by its classname.
    EXPECT_EQ(rules.blocks[2].match, (KV{{"classname", "func_door"}}));
    // The health keeps its origin, which comes before its classname.
    EXPECT_EQ(rules.blocks[3].match, (KV{{"origin", "9 9 9"}}));
    EXPECT_EQ(rules.problems, 0u);
}
