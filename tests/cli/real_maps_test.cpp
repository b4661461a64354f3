// The real version-46 maps of openarena-oacmp1 through export, rebuild, purge and apply.
#include <gtest/gtest.h>

#include "tests/cli/command_run.h"
#include "tests/cli/real_maps.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::readFile;
using test::writeFile;

namespace {

// Matches classnames that begin with weapon_. The apply test expects no such entity to be left
// afterwards.
const char* const kWeaponFilter = "filter:\n{\n\"classname\" \"/^weapon_/\"\n}\n";

// Shares one unpacked set of maps among the tests, as unpacking is slow work to repeat. The tests
// read the maps by their path in s_maps and give each command another output name, so the
// originals stay as they are for the next test.
class RealMapsTest : public test::ProcessStateTest {
protected:
    // Runs once before the first test. A failure to unpack is only remembered in s_names and
    // s_why, and SetUp acts on it for each test.
    static void SetUpTestSuite() {
        s_maps = new test::TempDir;
        s_names = test::unpackRealMaps(s_maps->path(), s_why);
    }
    static void TearDownTestSuite() {
        delete s_maps;
        s_maps = nullptr;
    }
    void SetUp() override {
        ProcessStateTest::SetUp();
        // Without the skip the loops over s_names would run zero times and the tests would pass
        // having checked nothing.
        if (s_names.empty()) {
            GTEST_SKIP() << "Real maps are not available: " << s_why;
        }
    }
    static std::string mapPath(const std::string& name) { return s_maps->file(name + ".bsp"); }
    test::CommandRun run(const cli::Arguments& args) { return test::runTool(args); }

    // Every lump but the entity lump is the original's, byte for byte.
    static void expectOtherLumpsKept(const std::string& original, const std::string& made) {
        // A version-46 map has 17 lumps. Lump 0 holds the entities and is the one allowed to
        // differ, so the loop covers 1 to 16.
        for (int i = 1; i < 17; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(test::lumpOf(made, i), test::lumpOf(original, i));
        }
    }

    static test::TempDir* s_maps;
    static std::vector<std::string> s_names;
    static std::string s_why;
};

test::TempDir* RealMapsTest::s_maps = nullptr;
std::vector<std::string> RealMapsTest::s_names;
std::string RealMapsTest::s_why;

}  // namespace

TEST_F(RealMapsTest, ExportAndARebuildOfTheUnchangedTextGiveTheSameMap) {
    for (const std::string& name : s_names) {
        SCOPED_TRACE(name);
        const std::string original = readFile(mapPath(name));
        const test::CommandRun exported = run({"export", mapPath(name), "-o", name + ".txt"});
        ASSERT_EQ(exported.status, 0) << exported.out << exported.err;
        // The export writes the entity lump with CR LF line ends, so the lump's bytes are
        // converted the same way before they are compared.
        EXPECT_EQ(readFile(name + ".txt"), test::withCrLf(test::lumpOf(original, 0)));
        const test::CommandRun rebuilt =
            run({"rebuild", mapPath(name), name + ".txt", name + ".new.bsp"});
        ASSERT_EQ(rebuilt.status, 0) << rebuilt.out << rebuilt.err;
        // EXPECT_TRUE on the comparison keeps two whole binary maps out of the failure message,
        // which EXPECT_EQ would print.
        EXPECT_TRUE(readFile(name + ".new.bsp") == original);
    }
}

TEST_F(RealMapsTest, APurgeAndAnApplyChangeOnlyTheEntityLumpAndReadBackAsWritten) {
    writeFile("weapons.cfg", kWeaponFilter);
    for (const std::string& name : s_names) {
        SCOPED_TRACE(name);
        const std::string original = readFile(mapPath(name));
        ASSERT_EQ(run({"export", mapPath(name), "-o", name + ".txt"}).status, 0);

        // The purge of one classname, then the rebuild from the purged file.
        const std::string text = readFile(name + ".txt");
        const std::size_t weapon = text.find("\"classname\" \"weapon_");
        ASSERT_NE(weapon, std::string::npos);
        // The text searched for has 11 characters of quoted key, a space and a quote before the
        // value, 13 in all, so nameStart is at the w of weapon_. The name then runs up to the next
        // quote.
        const std::size_t nameStart = weapon + 13;
        const std::string classname = text.substr(nameStart, text.find('"', nameStart) - nameStart);
        // The purge rewrites the exported text in place. The rebuild therefore reads the purged
        // text, and the apply part below has to export the map again to start from the full one.
        const test::CommandRun purged = run({"purge", name + ".txt", classname});
        ASSERT_EQ(purged.status, 0) << purged.out << purged.err;
        ASSERT_EQ(run({"rebuild", mapPath(name), name + ".txt", name + ".purged.bsp"}).status, 0);
        const std::string purgedMap = readFile(name + ".purged.bsp");
        expectOtherLumpsKept(original, purgedMap);
        ASSERT_EQ(run({"export", name + ".purged.bsp", "-o", "back.txt"}).status, 0);
        // The purge leaves out the export's last line, the zero byte the rebuild puts back.
        EXPECT_TRUE(readFile("back.txt") == readFile(name + ".txt") + '\0');
        // The closing quote belongs to the search, so a longer classname that merely starts with
        // the purged one does not count as a leftover.
        EXPECT_EQ(readFile("back.txt").find("\"classname\" \"" + classname + "\""),
                  std::string::npos);

        // apply on the map writes the text apply writes for the map's export.
        ASSERT_EQ(run({"export", mapPath(name), "-o", name + ".txt"}).status, 0);
        const test::CommandRun onText =
            run({"apply", "weapons.cfg", name + ".txt", "-o", name + ".applied.txt"});
        ASSERT_EQ(onText.status, 0) << onText.out << onText.err;
        // Given a map instead of a text, apply writes a map. Exporting that map makes the two
        // results comparable as text.
        const test::CommandRun onMap =
            run({"apply", "weapons.cfg", mapPath(name), "-o", name + ".applied.bsp"});
        ASSERT_EQ(onMap.status, 0) << onMap.out << onMap.err;
        const std::string appliedMap = readFile(name + ".applied.bsp");
        expectOtherLumpsKept(original, appliedMap);
        ASSERT_EQ(run({"export", name + ".applied.bsp", "-o", "back.txt"}).status, 0);
        EXPECT_EQ(readFile("back.txt"), readFile(name + ".applied.txt"));
        EXPECT_EQ(readFile("back.txt").find("\"classname\" \"weapon_"), std::string::npos);
    }
}
