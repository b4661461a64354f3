/*
 * Feeds short DEF, FGD and ENT texts to the definition readers and checks the classes, keys, flags
 * and faults that come out. Reading only collects what a text says; resolve() then joins classes
 * with their bases and reports faults of its own, so it has to run before a class is looked up.
 * The pointers and views that lookups return belong to the definitions, which the tests therefore
 * keep alive while they check them. The last tests cover the search for the nearest known name,
 * both one by one and through an index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "entities/definitions_reader.h"
#include "entities/entity_definitions.h"

namespace vantor::entities {
namespace {

// What one reading produced: the definitions, and the faults of reading followed by those of
// resolving.
struct Read {
    EntityDefinitions definitions;
    std::vector<DefinitionsFault> faults;
};

// Resolves as well as reads, so a test can call find() at once. The faults of resolve() are
// appended after those of the reader, which means the list is not sorted by line.
Read readDef(const std::string& text) {
    Read read;
    readDefFile(text, "game.def", read.definitions, read.faults);
    for (auto& fault : read.definitions.resolve()) {
        read.faults.push_back(fault);
    }
    return read;
}

// Without a loader the reader gets an empty one, which suits texts that have no @include.
Read readFgd(const std::string& text, const IncludeLoader& load = {}) {
    Read read;
    readFgdFile(text, "game.fgd", read.definitions, read.faults, load);
    for (auto& fault : read.definitions.resolve()) {
        read.faults.push_back(fault);
    }
    return read;
}

// Copies the views into strings, so that they compare with a plain list and print readably when a
// check fails.
std::vector<std::string> names(std::span<const std::string_view> views) {
    return {views.begin(), views.end()};
}

std::vector<std::string> faultTexts(const Read& read) {
    std::vector<std::string> texts;
    for (const auto& fault : read.faults) {
        texts.push_back(fault.file + ":" + std::to_string(fault.line) + ": " + fault.message);
    }
    return texts;
}

// A box in the QUAKED line makes a point class and a "?" a solid one. Keys may be written with
// quotes or as a name and a colon, but under the SPAWNFLAGS heading such lines describe flags, so
// even the quoted "CRUSHER" must not become a key.
const char* const kDef = R"(// a comment outside any block
/*QUAKED light (0 1 0) (-8 -8 -8) (8 8 8) START_OFF
Non-displayed light.
"light" "300"
"style" light style
*/

/*QUAKED func_door (0 .5 .8) ? START_OPEN - CRUSHER x TOGGLE
-------- KEYS --------
speed : movement speed (100 default)
targetname : if set, no touch field will be spawned
"wait" : how long to wait
-------- SPAWNFLAGS --------
START_OPEN : the door moves to its destination when spawned
"CRUSHER" : not a key
*/
/*QUAKED worldspawn (0 0 0) ?
Only for the level itself.
*/
)";

TEST(DefFileReader, ReadsClassesKindsKeysAndFlagBitsByPosition) {
    const Read read = readDef(kDef);
    EXPECT_TRUE(read.faults.empty()) << testing::PrintToString(faultTexts(read));
    EXPECT_EQ(read.definitions.entityClassCount(), 3u);

    const ResolvedClass* light = read.definitions.find("light");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->kind, ClassKind::Point);
    // The spawnflags key is not written in the block: it comes from the flag START_OFF in the
    // QUAKED line and stands before the keys of the text.
    EXPECT_EQ(names(light->keyNames()), (std::vector<std::string>{"spawnflags", "light", "style"}));
    // Its own flag, and the skill and deathmatch bits every class has.
    EXPECT_EQ(light->knownFlags, 1u | 256u | 512u | 1024u | 2048u);

    const ResolvedClass* door = read.definitions.find("func_door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->kind, ClassKind::Solid);
    EXPECT_EQ(names(door->keyNames()),
              (std::vector<std::string>{"spawnflags", "speed", "targetname", "wait"}));
    // "-" and "x" keep their bits' places: CRUSHER is 4, TOGGLE 16.
    ASSERT_NE(door->key("spawnflags"), nullptr);
    // The mask drops the bits from 256 up that every class has, leaving those the line names.
    EXPECT_EQ(door->knownFlags & 0xff, 1u | 4u | 16u);
    // Only named flags get a choice, so CRUSHER, third in the line with bit 4, is second in the
    // list.
    EXPECT_EQ(door->key("spawnflags")->choices[1].label, "CRUSHER");

    const ResolvedClass* world = read.definitions.find("worldspawn");
    ASSERT_NE(world, nullptr);
    // With no flags in its line, worldspawn gets no spawnflags key either, so the list is really
    // empty.
    EXPECT_TRUE(world->keys.empty());
    // Class names are looked up with their case.
    EXPECT_EQ(read.definitions.find("Light"), nullptr);
}

TEST(DefFileReader, ReportsBrokenBlocksAndKeepsTheRest) {
    const Read read = readDef(
        "/*QUAKED (1 0 0) (-8 -8 -8) (8 8 8)\n*/\n"
        "/*QUAKED info_null (0 0 0) (-4 -4 -4) (4 4 4)\n*/\n"
        "/*QUAKED misc_model (1 0 0\n*/\n"
        "\n/*QUAKED target_speaker (1 0 0) (-8 -8 -8) (8 8 8) LOOPED\n\"noise\" wav\n");
    EXPECT_EQ(faultTexts(read), (std::vector<std::string>{
                                    "game.def:1: the QUAKED line should name a class first",
                                    "game.def:5: the QUAKED line should name a class first",
                                    "game.def:8: the QUAKED block is never closed with */",
                                }));
    EXPECT_NE(read.definitions.find("info_null"), nullptr);
    // An unclosed block is reported but still read up to the end of the text, so its class and key
    // are there.
    const ResolvedClass* speaker = read.definitions.find("target_speaker");
    ASSERT_NE(speaker, nullptr);
    EXPECT_NE(speaker->key("noise"), nullptr);
}

// Covers two levels of bases, strings joined with "+", choices with bare and quoted values, and
// entries that must not turn into keys: input and output lines. @AutoVisGroup has to be passed
// over without a fault.
const char* const kFgd = R"(// bases first
@mapsize(-4096, 4096)
@BaseClass = Targetname [ targetname(target_source) unique : "Name" : : "Its name" ]
@BaseClass = Target [ target(target_destination) : "Target" ]
@BaseClass base(Targetname, Target) color(0 255 0) = Trigger
[
    delay(string) : "Delay" : "0"
    spawnflags(flags) = [ 1 : "Start off" : 0 ]
]
@PointClass base(Trigger) size(-8 -8 -8, 8 8 8) iconsprite("sprites/light.spr") = light :
    "A light " + "that glows" [
    style(choices) : "Style" : 0 : "How it flickers" =
    [
        0 : "Normal"
        10 : "Fluorescent flicker"
        "-1" : "None"
    ]
    spawnflags(flags) = [
        1 : "Initially dark" : 0
        4 : "Never fade" : 1
    ]
    delay(integer) : "Delay"
    input TurnOn(void) : "Turns it on"
    output OnLit(void) : "When it lights"
]
@SolidClass base(Targetname) = func_wall : "Wall" []
@AutoVisGroup = "Lights" [ "Lights" [ "light" ] ]
)";

TEST(FgdReader, TakesBasesInWithTheClassOwnKeysReplacingThem) {
    const Read read = readFgd(kFgd);
    EXPECT_TRUE(read.faults.empty()) << testing::PrintToString(faultTexts(read));
    EXPECT_EQ(read.definitions.entityClassCount(), 2u);
    EXPECT_EQ(read.definitions.find("Trigger"), nullptr) << "a base class is no entity class";

    const ResolvedClass* light = read.definitions.find("light");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->kind, ClassKind::Point);
    // Keys of the bases come first, in the order the bases are named. A key given again keeps its
    // base's place, so delay and spawnflags stay ahead of style although the class writes style
    // first; only their content is replaced.
    EXPECT_EQ(names(light->keyNames()),
              (std::vector<std::string>{"targetname", "target", "delay", "spawnflags", "style"}));
    ASSERT_NE(light->key("delay"), nullptr);
    EXPECT_EQ(light->key("delay")->type, "integer");
    EXPECT_TRUE(light->key("targetname")->unique);
    EXPECT_FALSE(light->key("target")->unique);
    // The class's own flags replace its base's.
    EXPECT_EQ(light->knownFlags, 1u | 4u);

    const KeyDefinition* style = light->key("style");
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(style->isChoices());
    EXPECT_EQ(style->defaultValue, "0");
    ASSERT_EQ(style->choices.size(), 3u);
    EXPECT_EQ(style->choices[1].value, "10");
    EXPECT_EQ(style->choices[1].label, "Fluorescent flicker");
    // Values are kept as text, and the quotes that the minus sign came in are not part of it.
    EXPECT_EQ(style->choices[2].value, "-1");

    const ResolvedClass* wall = read.definitions.find("func_wall");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->kind, ClassKind::Solid);
    // Neither the empty body nor the base Targetname defines spawnflags, which is told apart from
    // defining them with no bits set.
    EXPECT_FALSE(wall->flagsDefined);

    EXPECT_EQ(read.definitions.limits().minCoordinate, -4096.0);
    EXPECT_EQ(read.definitions.limits().maxCoordinate, 4096.0);
}

// The editor shows what a key is for: the file's description, its label where it has none, and
// a base's where the class gives the key again without one.
TEST(DefinitionsReaders, KeepWhatEachKeyIsFor) {
    // The light key has both a name and a text, and the text wins with the spaces around it
    // removed. The style element is empty, so its name serves instead.
    Read ent;
    readEntFile(
        "<classes><point name=\"light\" box=\"-8 -8 -8 8 8 8\">A light"
        "<integer key=\"light\" name=\"Brightness\" value=\"300\"> how bright </integer>"
        "<string key=\"style\" name=\"Style\"/></point></classes>",
        "game.ent", ent.definitions, ent.faults);
    ent.definitions.resolve();
    const Read fgd = readFgd(
        "@BaseClass = Named [ targetname(target_source) : \"Name\" : : \"What others call it\" ]\n"
        "@PointClass base(Named) = info_notnull [\n"
        "  targetname(target_source) : \"Name\"\n  speed(integer) : \"Speed\" : 100\n]\n");
    const Read def = readDef(kDef);
    // The readings are held by reference, so the table copies none of them; ent, fgd and def have
    // to outlive it. For targetname the class's own label "Name" is expected, not the longer
    // description its base has.
    const struct {
        const Read& read;
        const char* classname;
        const char* key;
        const char* description;
    } cases[] = {
        {ent, "light", "light", "how bright"},
        {ent, "light", "style", "Style"},
        {fgd, "info_notnull", "speed", "Speed"},
        {fgd, "info_notnull", "targetname", "Name"},
        {def, "func_door", "speed", "movement speed (100 default)"},
        {def, "func_door", "wait", "how long to wait"},
        {def, "light", "style", "light style"},
    };
    for (const auto& each : cases) {
        const ResolvedClass* found = each.read.definitions.find(each.classname);
        ASSERT_NE(found, nullptr) << each.classname;
        ASSERT_NE(found->key(each.key), nullptr) << each.key;
        EXPECT_EQ(found->key(each.key)->description, each.description) << each.key;
    }
    // The base's description stands when the class's key has only a label.
    const Read bare = readFgd(
        "@BaseClass = Named [ targetname(target_source) : : : \"What others call it\" ]\n"
        "@PointClass base(Named) = info_notnull [ targetname(target_source) ]\n");
    // Here the class gives the key with neither label nor description, so the base's text is used.
    // With a label, as in the table above, the label comes first.
    EXPECT_EQ(bare.definitions.find("info_notnull")->key("targetname")->description,
              "What others call it");
}

// The definitions point into the texts they read: they must keep them (and the strings made
// while reading) when the caller's texts are gone and when the definitions themselves move.
TEST(FgdReader, KeepsWhatItReadsAfterTheTextsAreGoneAndTheDefinitionsMove) {
    EntityDefinitions moved;
    {
        Read read;
        // The included text is handed over as a temporary, so the definitions have to hold on to
        // it themselves for the base class to survive.
        const IncludeLoader load = [](const std::string& name) -> std::optional<IncludedText> {
            return IncludedText{name, "@BaseClass = Named [ targetname(Target_Source) ]\n"};
        };
        // Held by pointer so that it can be overwritten and freed while the definitions are still
        // in use. The joined labels and the types in capitals call for strings that do not occur
        // in the text as such.
        auto text = std::make_unique<std::string>(
            "@include \"named.fgd\"\n"
            "@PointClass base(Named) = lamp [\n"
            "  mode(CHOICES) = [ 0 : \"Steady\" + \" glow\" 1 : \"\" + \"\" ]\n"
            "]\n");
        readFgdFile(*text, "game.fgd", read.definitions, read.faults, load);
        std::fill(text->begin(), text->end(), '#');  // a view into it would read these
        text.reset();
        EXPECT_TRUE(read.faults.empty()) << testing::PrintToString(faultTexts(read));
        moved = std::move(read.definitions);
    }
    // Resolving happens only now, after the move and after the first object is gone, so it has to
    // work from what the moved definitions carry with them.
    EXPECT_TRUE(moved.resolve().empty());
    const ResolvedClass* lamp = moved.find("lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(names(lamp->keyNames()), (std::vector<std::string>{"targetname", "mode"}));
    // The type was written Target_Source: types are lower-cased, which is also why CHOICES counts
    // as choices below.
    EXPECT_EQ(lamp->key("targetname")->type, "target_source");
    const KeyDefinition* mode = lamp->key("mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(mode->isChoices());
    ASSERT_EQ(mode->choices.size(), 2u);
    EXPECT_EQ(mode->choices[0].label, "Steady glow");
    EXPECT_EQ(mode->choices[1].label, "");
}

TEST(FgdReader, ReportsFaultsAndGoesOnAtTheNextKeyOrDirective) {
    // Each line breaks one thing. B names C as its base before C is declared, which is allowed
    // because bases are looked up only in resolve(). The open string in class e ends with its
    // line, so the bracket on the next line still closes the class.
    const Read read = readFgd(
        "@PointClass = broken [ key(string : \"x\" ]\n"
        "junk\n"
        "@PointClass base(Missing) = a [ ]\n"
        "@BaseClass base(C) = B [ ]\n"
        "@BaseClass base(B) = C [ ]\n"
        "@PointClass base(B) = d [ spawnflags(flags) = [ one : \"x\" 2 : \"two\" ] ]\n"
        "@PointClass = e [ k(string) : \"open\n ]\n"
        "@PointClass = f [ ]\n");
    EXPECT_EQ(faultTexts(read),
              (std::vector<std::string>{
                  "game.fgd:1: class \"broken\": expected \")\" after the type of key \"key\", "
                  "found \":\"; key \"key\" is skipped",
                  "game.fgd:2: expected a directive beginning with @, found \"junk\"",
                  "game.fgd:6: the flag \"one\" of key \"spawnflags\" should be a number; it is "
                  "skipped",
                  "game.fgd:7: a string is never closed",
                  "game.fgd:3: class \"a\" names the unknown base \"Missing\"",
                  "game.fgd:4: class \"B\" is its own base through \"C\"",
                  "game.fgd:5: class \"C\" is its own base through \"B\"",
              }));
    // Only what could not be read is lost: the class without its broken key, the other flag.
    const ResolvedClass* broken = read.definitions.find("broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->keys.empty());
    ASSERT_NE(read.definitions.find("d"), nullptr);
    EXPECT_EQ(read.definitions.find("d")->knownFlags, 2u);
    EXPECT_NE(read.definitions.find("a"), nullptr);
    EXPECT_NE(read.definitions.find("e"), nullptr);
    EXPECT_NE(read.definitions.find("f"), nullptr);
}

TEST(FgdReader, ReadsIncludesThroughTheLoaderAndStopsLoopsAndFloods) {
    int loads = 0;
    const IncludeLoader load = [&](const std::string& name) -> std::optional<IncludedText> {
        ++loads;
        // The loader is asked for "base.fgd" but names the text "dir/base.fgd": faults inside it
        // carry the second name, while the message about the loop quotes the first.
        if (name == "base.fgd") {
            return IncludedText{
                "dir/base.fgd",
                "@BaseClass = Named [ targetname(string) ]\n@include \"base.fgd\"\n"};
        }
        if (name.starts_with("twice")) {
            // Each file includes the next one twice: 2 to the 16th reads without a limit.
            const std::string next = name + "+";
            return IncludedText{name, "@include \"" + next + "\"\n@include \"" + next + "\"\n"};
        }
        return std::nullopt;
    };
    const Read read = readFgd(
        "@include \"base.fgd\"\n@include \"gone.fgd\"\n@PointClass base(Named) = info [ ]\n", load);
    ASSERT_NE(read.definitions.find("info"), nullptr);
    EXPECT_NE(read.definitions.find("info")->key("targetname"), nullptr);
    EXPECT_EQ(faultTexts(read), (std::vector<std::string>{
                                    "dir/base.fgd:2: \"base.fgd\" includes itself",
                                    "game.fgd:2: could not read the included file \"gone.fgd\"",
                                }));
    // One call for base.fgd and one for gone.fgd. The file that includes itself is noticed without
    // asking the loader again.
    EXPECT_EQ(loads, 2);

    loads = 0;
    // Each name is the one before it with a "+" added, so no file includes itself and only the
    // limits on depth and on the number of files can end this.
    const Read flood = readFgd("@include \"twice\"\n", load);
    EXPECT_LE(loads, 256);
    const auto says = [&](const std::string& part) {
        return std::any_of(flood.faults.begin(), flood.faults.end(), [&](const auto& fault) {
            return fault.message.find(part) != std::string::npos;
        });
    };
    EXPECT_TRUE(says("is included too deeply"));
    EXPECT_TRUE(says("more than 256 files are included"));
}

TEST(NearestName, SuggestsOnlyCloseNames) {
    const std::vector<std::string_view> candidates = {"target", "targetname", "killtarget",
                                                      "origin"};
    // The first rows are a small slip or a change of case away from a candidate; "targetnam" lacks
    // one letter of targetname but has three too many for target. "angle" is too far from all
    // four, and "x" and the empty name get no suggestion.
    const struct {
        const char* name;
        std::optional<std::string> expected;
    } cases[] = {
        {"targetnmae", "targetname"},  // two letters swapped
        {"TargetName", "targetname"},  // case only
        {"targetnam", "targetname"},  {"orign", "origin"}, {"targte", "target"},
        {"angle", std::nullopt},      {"x", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(nearestName(each.name, candidates), each.expected);
    }
}

TEST(NearestName, TheIndexOfManyNamesAnswersAsTheSearchOfEachDoes) {
    // Names alike and unlike, in several cases, with equally near ones at both ends of the list
    // and more than one block of them, so that the first of equals must win out of order.
    std::vector<std::string> owned;
    // A fixed seed gives the same names and queries in every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    // The comma operator advances the seed first and then returns 15 of its upper bits, a number
    // from 0 to 32767. The multiplication wraps, which is well defined for unsigned values.
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    const std::string letters = "abcdeLIGHT_0123";
    for (int i = 0; i < 300; ++i) {
        std::string name;
        for (std::uint32_t n = 1 + next() % 14; n > 0; --n) {
            name.push_back(letters[next() % letters.size()]);
        }
        owned.push_back(name);
    }
    // For "light_c" the names light_b at the front and light_a at the end are both one letter
    // away. The list now has 303 names.
    owned.insert(owned.begin(), "light_b");
    owned.push_back("LIGHT_A");
    owned.push_back("light_a");
    // Taken only once the list is complete: adding to it later could move the strings and leave
    // these views dangling. Below, owned is only read.
    const std::vector<std::string_view> names(owned.begin(), owned.end());
    NameIndex index;
    index.build(names);
    std::vector<std::string> queries = {"light_c", "light_a", "Light_A", "", "x", "lihgt_a"};
    for (int i = 0; i < 2000; ++i) {
        // Zero edits leave a known name as it is. An erase can empty the query, and the loop then
        // has to stop, since the next position would be taken modulo zero.
        std::string query = owned[next() % owned.size()];
        // One to four edits of a known name, or a name of its own.
        for (std::uint32_t edits = next() % 5; edits > 0 && !query.empty(); --edits) {
            const std::size_t at = next() % query.size();
            switch (next() % 3) {
                case 0:
                    query[at] = letters[next() % letters.size()];
                    break;
                case 1:
                    query.erase(at, 1);
                    break;
                default:
                    query.insert(at, 1, letters[next() % letters.size()]);
                    break;
            }
        }
        queries.push_back(query);
    }
    // The plain search is the reference for the index: for all 2006 queries the two must give the
    // same name, or both none.
    for (const std::string& query : queries) {
        SCOPED_TRACE(query);
        ASSERT_EQ(index.nearest(query), nearestName(query, names));
    }
}

}  // namespace
}  // namespace vantor::entities
