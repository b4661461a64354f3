/*
 * Runs the tool's apply command on small entity texts and rule files and checks its exit status,
 * both output streams and the files it writes. A test writes its inputs under relative names, then
 * goes through run(), which hands the arguments to test::runTool and gives back status, out and
 * err. Input and expected result are joined from the same entity constants, so a removal or an
 * addition shows as a constant missing or appended. Later steps of a test reuse the files that
 * earlier steps left, so their order matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tests/cli/command_run.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::readFile;
using test::writeFile;

namespace {

// Results are compared byte for byte with these constants, so the CR LF line ends count. An entity
// added by a rule file with LF ends is expected with CR LF too, as kTarget has it.
const std::string kWorld = "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n";
const std::string kLight = "{\r\n\"classname\" \"light\"\r\n}\r\n";
const std::string kTarget = "{\r\n\"classname\" \"info_target\"\r\n}\r\n";

class ApplyRuleFilesTest : public test::ProcessStateTest {
protected:
    test::CommandRun run(const cli::Arguments& args) { return test::runTool(args); }
};

}  // namespace

TEST_F(ApplyRuleFilesTest, WarningsNameTheLineOnStandardErrorAndInJson) {
    writeFile("e.txt", kWorld + kLight);
    writeFile("r.cfg",
              "\xEF\xBB\xBF; servers' stock file\nFilter:\n{\n\"classname\" \"light\"\n}\n"
              "filter:\n{\n}\n");
    const test::CommandRun lenient = run({"apply", "r.cfg", "e.txt", "-o", "out.txt"});
    EXPECT_EQ(lenient.status, 0);
    EXPECT_EQ(lenient.err,
              "r.cfg:1: warning: a UTF-8 byte-order mark, skipped; servers take it as part of the "
              "line, which they then do not recognise\n"
              "r.cfg:2: warning: \"Filter:\" is not recognised: servers know only \"filter:\" in "
              "lower case, and skip the line\n"
              "r.cfg:3: warning: a block before any section name; servers read it as filter:, and "
              "so does this tool\n"
              "r.cfg:7: warning: a filter: block with no pair; servers remove every entity for it, "
              "this tool removes none\n");
    EXPECT_EQ(readFile("out.txt"), kWorld);

    const test::CommandRun json = run({"apply", "r.cfg", "e.txt", "--dry-run", "--json"});
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["rules"], nlohmann::json::array({"r.cfg"}));
    // Stops the test on another count, since index 3 below must exist in a const array.
    ASSERT_EQ(document["warnings"].size(), 4u);
    EXPECT_EQ(document["warnings"][3],
              (nlohmann::json{{"file", "r.cfg"},
                              {"line", 7},
                              {"message",
                               "a filter: block with no pair; servers remove every entity for "
                               "it, this tool removes none"}}));
}

TEST_F(ApplyRuleFilesTest, RuleFilesGivenWithRulesRunInTheirOrderAsOne) {
    writeFile("e.txt", kWorld);
    writeFile("add.cfg", "add:\n{\n\"classname\" \"info_target\"\n}\n");
    writeFile("filter.cfg", "{\n\"classname\" \"info_target\"\n}\n");
    // The worldspawn is 1 entity; add.cfg makes it 2 and filter.cfg takes the new one out again,
    // so 1 is left. Both steps are reported although the result equals the input.
    const test::CommandRun dry =
        run({"apply", "--rules", "add.cfg", "--rules", "filter.cfg", "e.txt", "--dry-run"});
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(dry.out,
              "e.txt: would remove 1, change 0, add 1; 1 entities before, 1 after.\n"
              "  add.cfg line 2 add: 1 added\n"
              "  filter.cfg line 1 filter: 1 removed\n");
    // The second file starts in filter mode, as servers read each file.
    EXPECT_EQ(dry.err,
              "filter.cfg:1: warning: a block before any section name; servers read it as "
              "filter:, and so does this tool\n");

    // With the filter first there is no info_target to remove yet, so the one added afterwards
    // stays.
    const test::CommandRun swapped =
        run({"apply", "--rules", "filter.cfg", "--rules", "add.cfg", "e.txt", "-o", "out.txt"});
    EXPECT_EQ(swapped.status, 0);
    EXPECT_EQ(readFile("out.txt"), kWorld + kTarget);
}

TEST_F(ApplyRuleFilesTest, RulesDirReadsTheGlobalFileThenEachMapsOwn) {
    ASSERT_EQ(::mkdir("cfg", 0755), 0);
    ASSERT_EQ(::mkdir("cfg/maps", 0755), 0);
    writeFile("cfg/global_filters.cfg", "filter:\n{\n\"classname\" \"light\"\n}\n");
    writeFile("cfg/maps/dm.cfg", "add:\n{\n\"classname\" \"info_target\"\n}\n");
    ASSERT_EQ(::mkdir("in", 0755), 0);
    ASSERT_EQ(::mkdir("out", 0755), 0);
    // Both maps hold the same entities, so a difference between the two results comes from the
    // rule file named after dm.
    writeFile("in/dm.txt", kWorld + kLight);
    writeFile("in/ctf.txt", kWorld + kLight);
    const test::CommandRun done =
        run({"apply", "--rules-dir", "cfg", "in/dm.txt", "in/ctf.txt", "--out-dir", "out"});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.err, "");
    EXPECT_EQ(readFile("out/dm.txt"), kWorld + kTarget);
    EXPECT_EQ(readFile("out/ctf.txt"), kWorld);  // maps/ctf.cfg is missing: no fault

    // Without a global file too; a folder that is not there is a usage error.
    ASSERT_EQ(::unlink("cfg/global_filters.cfg"), 0);
    // Only maps/dm.cfg is left to run: the light stays and 2 entities become 3. With a single rule
    // file the report gives the line without a file name.
    const test::CommandRun dry = run({"apply", "--rules-dir", "cfg", "in/dm.txt", "--dry-run"});
    EXPECT_EQ(dry.out,
              "in/dm.txt: would remove 0, change 0, add 1; 2 entities before, 3 after.\n"
              "  line 2 add: 1 added\n");
    const test::CommandRun missing =
        run({"apply", "--rules-dir", "none", "in/dm.txt", "--dry-run"});
    EXPECT_EQ(missing.status, cli::kUsageError);
    EXPECT_EQ(missing.err, "vantor-bsp: the rules folder [none] is not a folder that exists.\n");

    // A map's own rule file with warnings is refused with --strict like any other.
    writeFile("cfg/maps/dm.cfg", "add:\n{\n\"origin\" \"0 0 0\"\n}\n");
    const test::CommandRun strict =
        run({"apply", "--rules-dir", "cfg", "in/dm.txt", "--in-place", "--strict"});
    EXPECT_EQ(strict.status, cli::kUsageError);
    EXPECT_EQ(strict.err.substr(0, strict.err.find('\n')),
              "cfg/maps/dm.cfg:2: error: an add: block without a \"classname\"; servers add the "
              "entity all the same, and so does this tool");
    EXPECT_EQ(readFile("in/dm.txt"), kWorld + kLight);
}

TEST_F(ApplyRuleFilesTest, RulesDirReadsTheKeyValueFormsLayoutToo) {
    ASSERT_EQ(::mkdir("qmm", 0755), 0);
    ASSERT_EQ(::mkdir("qmm/maps", 0755), 0);
    // This layout has global.ini and maps/dm.ini where the other has global_filters.cfg and
    // maps/dm.cfg, and its pairs are key=value without quotes.
    writeFile("qmm/global.ini", "filter:\n{\nclassname=light\n}\n");
    writeFile("qmm/maps/dm.ini", "add:\n{\nclassname=info_target\n}\n");
    writeFile("dm.txt", kWorld + kLight);
    const test::CommandRun done = run({"apply", "--rules-dir", "qmm", "dm.txt", "-o", "out.txt"});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.err, "");
    EXPECT_EQ(readFile("out.txt"), kWorld + kTarget);

    // A file of both forms is read as --dialect says, with a warning; --strict refuses it.
    writeFile("qmm/maps/dm.ini", "add:\n{\nclassname=info_target\n}\n{\n\"classname\" \"x\"\n}\n");
    const test::CommandRun strict = run(
        {"apply", "--rules-dir", "qmm", "--dialect", "replace", "dm.txt", "--dry-run", "--strict"});
    EXPECT_EQ(strict.status, cli::kUsageError);
    EXPECT_NE(strict.err.find("qmm/maps/dm.ini:6: error: the file has lines of both rule forms"),
              std::string::npos)
        << strict.err;
    EXPECT_EQ(run({"apply", "r.ini", "dm.txt", "--dialect", "other", "--dry-run"}).status,
              cli::kUsageError);
}
