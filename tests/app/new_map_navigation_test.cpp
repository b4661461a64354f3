// The bots' navigation file beside a map goes along with the new map that either window writes.
#include <gtest/gtest.h>

#include <filesystem>

#include <QTest>

#include "app/entity_editor_panel.h"
#include "app/window_texts.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/sample_map.h"
#include "tests/archive/zip_fixture.h"

namespace vantor::test {
namespace {

// The status of both windows begins with this sentence. For a map that is a plain file, the viewer
// adds the new map's path in brackets.
constexpr const char* kFinished = "Finished writing new BSP file.";

enum class Command { InsertEntities, WriteNewMap };

// Puts the two commands that write a new map through the same scenarios. The fixture creates the
// map itself; each test decides whether a navigation file lies beside it.
class NewMapNavigationTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        std::filesystem::create_directories(m_dir.file("maps"));
        writeSampleMap(m_map);
    }

    // Writes the new map of map as the command does, with one entity fewer than the map has;
    // answers the status line of the window that wrote it.
    std::string writeNewMap(Command command, const std::string& map) {
        if (command == Command::InsertEntities) {
            // The main window's way: it takes the map and a text with worldspawn alone, and
            // reports in its own status field.
            browseBsp(map);
            const std::string entities = m_dir.file("edited.txt");
            writeFile(entities, "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n");
            browseEntities(entities);
            click(IDC_INSERT_ENTITIES);
            return field(IDC_STATUS);
        }
        m_window.EditInViewer(map);
        app::EntityEditorPanel* editor = app::g_entityViewDlg.Editor();
        // The editor takes the text some time after the window opens, so the document is not
        // touched until editing() holds, for which five seconds are allowed.
        if (editor == nullptr || !QTest::qWaitFor([editor] { return editor->editing(); }, 5000)) {
            // An ASSERT cannot be used in a function that returns a value. The empty string
            // returned next makes the caller's comparison of the status fail as well.
            ADD_FAILURE() << "the editor did not open " << map;
            return {};
        }
        // Changes the entity text, so that the new map's bytes differ from those of the old one.
        editor->document().purgeClassname("info_player_start");
        // Queued beforehand, because the question comes up inside OnWriteNewMap.
        m_desktop.answerBox(platform::IDYES);  // save the edit before writing
        app::g_entityViewDlg.OnWriteNewMap();
        return editor->status().toStdString();
    }

    // These initializers can use m_dir because the base part of the fixture is built before them.
    std::string m_map = m_dir.file("maps/dm.bsp");
    std::string m_navigation = m_dir.file("maps/dm.aas");
    std::string m_newMap = m_dir.file("maps/dm2.bsp");
    std::string m_newNavigation = m_dir.file("maps/dm2.aas");
};

TEST_F(NewMapNavigationTest, TheNavigationFileBesideTheMapIsWrittenBesideTheNewMap) {
    for (const Command command : {Command::InsertEntities, Command::WriteNewMap}) {
        SCOPED_TRACE(command == Command::InsertEntities ? "Insert Entities" : "Write New Map");
        writeFile(m_navigation, sampleNavigationFor(readFile(m_map)));
        const std::string oldNavigation = readFile(m_navigation);
        // Takes away the first command's results, so that the second cannot pass on them and meets
        // no file at the new map's path.
        std::filesystem::remove(m_newMap);
        std::filesystem::remove(m_newNavigation);

        const std::string status = writeNewMap(command, m_map);

        const std::string named = command == Command::WriteNewMap ? " [" + m_newMap + "]" : "";
        EXPECT_EQ(status, kFinished + named + " Wrote the bots' navigation file [" +
                              m_newNavigation + "] for the new map.");
        // Were the two maps equal, a plain copy of the old navigation file would fit the new map
        // too, and the next check would prove nothing.
        ASSERT_NE(readFile(m_newMap), readFile(m_map));
        EXPECT_TRUE(navigationMadeFor(m_newNavigation, m_newMap));
        // The first 12 bytes are the head, which carries the map's checksum and has to change. The
        // 300 bytes after it must come over as they were.
        EXPECT_EQ(readFile(m_newNavigation).substr(12), oldNavigation.substr(12));
        EXPECT_EQ(readFile(m_navigation), oldNavigation) << "the old map's file is untouched";
        // The viewer is a global and outlives the round, so it is closed before the next command
        // starts.
        app::g_entityViewDlg.DestroyWindow();
    }
}

TEST_F(NewMapNavigationTest, AMapWithoutOneGetsNoneAndAFailureLeavesTheNewMap) {
    for (const Command command : {Command::InsertEntities, Command::WriteNewMap}) {
        SCOPED_TRACE(command == Command::InsertEntities ? "Insert Entities" : "Write New Map");
        const std::string named = command == Command::WriteNewMap ? " [" + m_newMap + "]" : "";
        std::filesystem::remove(m_navigation);
        std::filesystem::remove(m_newMap);
        EXPECT_EQ(writeNewMap(command, m_map), kFinished + named);
        EXPECT_FALSE(std::filesystem::exists(m_newNavigation));
        app::g_entityViewDlg.DestroyWindow();

        // A folder where the new navigation file would go: it cannot be written, and the new
        // map stays written.
        writeFile(m_navigation, sampleNavigationFor(readFile(m_map)));
        std::filesystem::remove(m_newMap);
        std::filesystem::create_directory(m_newNavigation);
        const std::string status = writeNewMap(command, m_map);
        // rfind from position 0 tests for a prefix. The reason that follows the colon is left
        // open.
        EXPECT_EQ(status.rfind(kFinished + named + " The bots' navigation file [" +
                                   m_newNavigation + "] could not be written: ",
                               0),
                  0u)
            << status;
        EXPECT_NE(readFile(m_newMap).find("\"classname\" \"worldspawn\""), std::string::npos);
        EXPECT_TRUE(std::filesystem::is_directory(m_newNavigation));
        // remove deletes a folder only if it is empty, so this also shows that nothing was put
        // into it. The next round needs the name free, as it first expects no navigation file
        // there.
        std::filesystem::remove(m_newNavigation);
        app::g_entityViewDlg.DestroyWindow();
    }
}

TEST_F(NewMapNavigationTest, AMapOfAnArchiveTakesTheArchivesNavigationFileAlong) {
    const std::string archive = m_dir.file("pak0.pk3");
    const std::string navigation = sampleNavigationFor(readFile(m_map));
    // This test writes no maps/dm.aas to disk, so the navigation data can come from the archive
    // alone.
    writeZip(archive, {{"maps/dm.bsp", readFile(m_map)}, {"maps/dm.aas", navigation, false}});
    const StoredArchive stored = readStored(archive);
    const std::string member = archive + ":maps/dm.bsp";

    const std::string status = writeNewMap(Command::WriteNewMap, member);

    // The new files lie beside the archive, without the maps/ folder of the member's name.
    const std::string newMap = m_dir.file("dm2.bsp");
    const std::string newNavigation = m_dir.file("dm2.aas");
    // The conversion is needed because + cannot join two C strings; elsewhere the std::string
    // named does that job.
    EXPECT_EQ(status, std::string(kFinished) + " Wrote the bots' navigation file [" +
                          newNavigation + "] for the new map. " +
                          app::archiveKeptText(member, newMap));
    EXPECT_TRUE(navigationMadeFor(newNavigation, newMap));
    EXPECT_EQ(readFile(newNavigation).substr(12), navigation.substr(12));
    EXPECT_EQ(readStored(archive).members, stored.members) << "the archive is as it was";
}

}  // namespace
}  // namespace vantor::test
