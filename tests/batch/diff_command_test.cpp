/*
 * Runs the diff command on two entity texts, or a map and a text, and checks the printed blocks,
 * the JSON form and the rule file that --rules prints. The fixture writes a.txt and b.txt before
 * each test, and the tests add further files as they need them. The exit status carries the
 * outcome: 0 for the same entities, 1 for differences, 2 for trouble. For --rules the output is
 * also fed to apply and the result compared by diff again, so the two commands check each other.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tests/cli/command_run.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::writeFile;

namespace {

const std::string kA =
    "{\n\"classname\" \"worldspawn\"\n}\n"
    "{\n\"classname\" \"light\"\n\"targetname\" \"lamp\"\n\"origin\" \"0 0 8\"\n}\n"
    "{\n\"classname\" \"func_door\"\n\"speed\" \"100\"\n\"wait\" \"4\"\n}\n"
    "{\n\"classname\" \"item_health\"\n}\n";
// Against kA the light is gone, the door has one value changed, one key fewer and one key more,
// and info_player_start comes in before the last entity: one removal, one change and one addition.
const std::string kB =
    "{\n\"classname\" \"worldspawn\"\n}\n"
    "{\n\"classname\" \"func_door\"\n\"speed\" \"200\"\n\"spawnflags\" \"1\"\n}\n"
    "{\n\"classname\" \"info_player_start\"\n}\n"
    "{\n\"classname\" \"item_health\"\n}\n";

class DiffCommandTest : public test::ProcessStateTest {
protected:
    // This override hides the base fixture's SetUp, and the test framework calls only the
    // override, so the base one has to be called here, before the files are written.
    void SetUp() override {
        ProcessStateTest::SetUp();
        writeFile("a.txt", test::withCrLf(kA));
        writeFile("b.txt", test::withCrLf(kB));
    }
};

}  // namespace

TEST_F(DiffCommandTest, PrintsOneBlockPerDifferenceAndExitsOne) {
    const test::CommandRun diff = test::runTool({"diff", "a.txt", "b.txt"});
    EXPECT_EQ(diff.status, 1);
    // Entities are numbered from 1, each in its own file: the door is third in A and second in B,
    // hence "3 -> 2". The item_health is equal in both and gets no block.
    EXPECT_EQ(diff.out,
              "- 2 light \"lamp\"\n"
              "    \"classname\" \"light\"\n"
              "    \"targetname\" \"lamp\"\n"
              "    \"origin\" \"0 0 8\"\n"
              "~ 3 -> 2 func_door\n"
              "    ~ \"speed\" \"100\" -> \"200\"\n"
              "    - \"wait\" \"4\"\n"
              "    + \"spawnflags\" \"1\"\n"
              "+ 3 info_player_start\n"
              "    \"classname\" \"info_player_start\"\n");
    EXPECT_EQ(diff.err, "");
}

// Adding the char '\0' to a std::string appends one real byte; a literal "\0" would append
// nothing, and the map's text would lack its closing zero.
TEST_F(DiffCommandTest, AMapAndTheTextItHoldsAreTheSame) {
    // The map's lump has LF line ends and its zero byte; the text has CR LF and none.
    test::TestBspWriter(59, 33).lump(29, kA + '\0').writeTo("dm.bsp");
    const test::CommandRun same = test::runTool({"diff", "dm.bsp", "a.txt"});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");
    EXPECT_EQ(test::runTool({"diff", "dm.bsp", "b.txt"}).status, 1);
}

TEST_F(DiffCommandTest, TroubleExitsTwoNamingTheInput) {
    writeFile("bad.txt", "{\n\"a\"\n}\n");
    // The type and the number given here come back in the message, which reports both failed
    // readings: as a map and as entity text.
    test::TestBspWriter(38, 33, "ABCD").writeTo("odd.bsp");
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"missing.txt",
         "vantor-bsp: Could not read the file [missing.txt]: No such file or "
         "directory.\n"},
        {"bad.txt",
         "vantor-bsp: The file [bad.txt] is not entity text: line 2 (\"a\"): Line "
         "should be of the format: \"<string>\" \"<string\".\n"},
        {"odd.bsp",
         "vantor-bsp: The file [odd.bsp] is neither a map of a known version "
         "(Unknown BSP File type [ABCD] [38].) nor entity text ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const test::CommandRun trouble = test::runTool({"diff", "a.txt", c.file});
        // Trouble has to differ from status 1, or a script would take an unreadable file for one
        // with differences.
        EXPECT_EQ(trouble.status, 2);
        EXPECT_EQ(trouble.out, "");
        // rfind with position 0 matches only at the very start, so this is a prefix test. The
        // message for odd.bsp is given only up to its opening bracket.
        EXPECT_EQ(trouble.err.rfind(c.message, 0), 0u) << trouble.err;
    }
}

TEST_F(DiffCommandTest, JsonListsTheSameDifferences) {
    const test::CommandRun diff = test::runTool({"diff", "--json", "a.txt", "b.txt"});
    EXPECT_EQ(diff.status, 1);
    const auto document = nlohmann::json::parse(diff.out);
    EXPECT_EQ(document["a"],
              (nlohmann::json{{"file", "a.txt"}, {"kind", "text"}, {"entities", 4}}));
    EXPECT_EQ(document["same"], false);
    EXPECT_EQ(document["removed"], 1);
    EXPECT_EQ(document["added"], 1);
    EXPECT_EQ(document["changed"], 1);
    const auto& differences = document["differences"];
    ASSERT_EQ(differences.size(), 3u);
    EXPECT_EQ(differences[0]["op"], "removed");
    EXPECT_EQ(differences[0]["a_index"], 2);
    // A removed entity has no place in B, so its index there is null rather than left out or zero.
    EXPECT_TRUE(differences[0]["b_index"].is_null());
    EXPECT_EQ(differences[0]["targetname"], "lamp");
    // Two plain strings in braces make a JSON array, so a pair is expected as [key, value]; the
    // nested braces used further down make an object instead.
    EXPECT_EQ(differences[0]["pairs"][2], (nlohmann::json{"origin", "0 0 8"}));
    EXPECT_EQ(differences[1]["op"], "changed");
    EXPECT_EQ(
        differences[1]["keys"][0],
        (nlohmann::json{{"key", "speed"}, {"op", "changed"}, {"old", "100"}, {"new", "200"}}));
    EXPECT_EQ(differences[2]["b_index"], 3);

    // Here --json follows the file names, while above it came before them; both places must work.
    const auto same =
        nlohmann::json::parse(test::runTool({"diff", "a.txt", "a.txt", "--json"}).out);
    EXPECT_EQ(same["same"], true);
    EXPECT_TRUE(same["differences"].empty());
}

// B's entity added before its last stays where servers add it, at the end, unless asked for B's
// order, which adds the entities after it again.
TEST_F(DiffCommandTest, RulesAreARuleFileThatApplyTurnsAIntoBInEitherFormAndOrder) {
    // What the rules make of A in the default order: the door is changed where it stands,
    // item_health stays before it is joined by the new info_player_start, which B has one place
    // earlier.
    const std::string atEnd =
        "{\n\"classname\" \"worldspawn\"\n}\n"
        "{\n\"classname\" \"func_door\"\n\"speed\" \"200\"\n\"spawnflags\" \"1\"\n}\n"
        "{\n\"classname\" \"item_health\"\n}\n"
        "{\n\"classname\" \"info_player_start\"\n}\n";
    writeFile("b-at-end.txt", atEnd);
    // One row for each order: the option to pass, the words it puts into the closing check line,
    // the note on standard error, and the file that the result must equal. An empty option is not
    // passed at all.
    const struct {
        const char* order;
        const char* inOrder;
        const char* note;
        const char* result;
    } orders[] = {
        {"", " with its added entities at the end",
         "vantor-bsp: 1 added entity comes at the end, as servers add entities, not where b.txt "
         "has it; --exact-order gives b.txt's order.\n",
         "b-at-end.txt"},
        {"--exact-order", "", "", "b.txt"},
    };
    for (const std::string dialect : {"modify", "replace"}) {
        for (const auto& order : orders) {
            SCOPED_TRACE(dialect + " " + order.order);
            cli::Arguments args = {"diff", "a.txt", "b.txt", "--rules", "--dialect", dialect};
            if (*order.order != '\0') {
                args.push_back(order.order);
            }
            const test::CommandRun rules = test::runTool(args);
            EXPECT_EQ(rules.status, 1);
            EXPECT_EQ(rules.err, order.note);
            // Takes the text from the last line that starts with a semicolon to the end of the
            // output; the 1 added skips the newline found. As the whole rest is compared, the
            // check line must also be the last line.
            const std::string last =
                rules.out.substr(rules.out.rfind("\n;", rules.out.size() - 2) + 1);
            EXPECT_EQ(last, "; checked: run on A, these rules give B" + std::string(order.inOrder) +
                                ", entity for entity and pair for pair (4 entities).\n");
            // apply gets no --dialect here, so it has to tell the form from the file itself, and
            // the empty err shows that it finds nothing to warn about.
            writeFile("rules.cfg", rules.out);
            const test::CommandRun apply =
                test::runTool({"apply", "rules.cfg", "a.txt", "-o", "c.txt"});
            EXPECT_EQ(apply.status, 0) << apply.err;
            EXPECT_EQ(apply.err, "");
            EXPECT_EQ(test::runTool({"diff", "c.txt", order.result}).status, 0) << rules.out;
        }
    }
    const auto document =
        nlohmann::json::parse(test::runTool({"diff", "a.txt", "b.txt", "--rules", "--json"}).out);
    EXPECT_EQ(document["b_order"], false);
    EXPECT_EQ(document["added_at_end"], 1);
    EXPECT_EQ(document["kept_in_place"], 0);
    writeFile("same.txt", test::withCrLf(kA));
    EXPECT_EQ(test::runTool({"diff", "a.txt", "same.txt", "--rules"}).status, 0);
    for (const char* option : {"--dialect", "--exact-order"}) {
        SCOPED_TRACE(option);
        cli::Arguments args = {"diff", "a.txt", "b.txt", option};
        // --dialect takes a value, so one is supplied; what remains to be refused is the use of
        // either option without --rules.
        if (std::string(option) == "--dialect") {
            args.push_back("replace");
        }
        EXPECT_EQ(test::runTool(args).status, cli::kUsageError);
    }
}

TEST_F(DiffCommandTest, RulesSayWhenAnEntityCannotBeToldApartAndExitTwo) {
    // kA has 4 entities, so the twins are numbers 5 and 6. The lamp, number 2, has the same
    // classname and origin besides its targetname.
    const std::string twin = "{\n\"classname\" \"light\"\n\"origin\" \"0 0 8\"\n}\n";
    writeFile("twins.txt", kA + twin + twin);
    writeFile("changed.txt", kA + twin +
                                 "{\n\"classname\" \"light\"\n\"origin\" \"0 0 8\"\n"
                                 "\"style\" \"2\"\n}\n");
    const test::CommandRun rules = test::runTool({"diff", "twins.txt", "changed.txt", "--rules"});
    EXPECT_EQ(rules.status, 2);
    EXPECT_EQ(rules.err,
              "vantor-bsp: entity 6 of twins.txt has no block in the rules: its pairs match "
              "entity 2 of A as well\n");
    // The lamp has the twins' pairs and more, which a pattern cannot exclude.
    EXPECT_NE(rules.out.find("; entity 6 of A, 6 of B: light: not applied: its pairs match entity "
                             "2 of A as well\n; {\n"),
              std::string::npos)
        << rules.out;
    // The block is written only as comment lines, so running the rules leaves entity 6 as it was
    // and the check has to fail.
    EXPECT_NE(rules.out.find("; checked: run on A, these rules do not give B"), std::string::npos);

    const test::CommandRun json =
        test::runTool({"diff", "twins.txt", "changed.txt", "--rules", "--json"});
    EXPECT_EQ(json.status, 2);
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["dialect"], "modify");
    EXPECT_EQ(document["checked"], false);
    EXPECT_EQ(document["problems"], 1);
    // The block that could not be applied is still listed, with unique set to false, so a reader
    // of the JSON can see what was left undone.
    ASSERT_EQ(document["blocks"].size(), 1u);
    EXPECT_EQ(document["blocks"][0]["op"], "modify");
    EXPECT_EQ(document["blocks"][0]["a_index"], 6);
    EXPECT_EQ(document["blocks"][0]["unique"], false);
    // Both arrays are spelled out because nested braces around a pair of strings would build the
    // object {"style": "2"} instead of a list of pairs.
    EXPECT_EQ(document["blocks"][0]["insert"],
              nlohmann::json::array({nlohmann::json::array({"style", "2"})}));
}
