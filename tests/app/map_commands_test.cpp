/*
 * Runs the main window's extract, verify and insert commands on small maps in a temporary folder
 * and checks the files, status line, message boxes and editor launches that follow. A test usually
 * has probe write and browse a map, clicks a button, then compares what the scripted desktop
 * recorded with what is expected. Those records pile up from one click to the next, so they are
 * cleared before the click to be judged. Extract and Verify go through entities.txt in the working
 * directory, while the insert tests browse to an entities file of their own.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDialog>
#include <QLineEdit>
#include <QTreeView>

#include "app/entity_view_dlg.h"
#include "app/working_files.h"
#include "bsp/bsp_variants.h"
#include "entities/verify_entity_file.h"
#include "platform/message_icon_style.h"
#include "platform/working_directory.h"
#include "res/resource.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/sample_map.h"
#include "tests/support/bsp_writer.h"

namespace vantor::test {
namespace {

using namespace vantor::platform;
using Box = ScriptedDesktop::ShownBox;

class MapCommandsTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The base has to run first, because the relative folder name below must land in m_dir,
        // where m_map is looked for. A fatal failure in SetUp keeps the test body from running.
        MainWindowTest::SetUp();
        ASSERT_EQ(::mkdir("maps", 0700), 0);
        m_map = m_dir.file("maps/dm.bsp");
    }

    void probe(const std::string& lump = sampleEntityLump(), int version = 59) {
        writeSampleMap(m_map, version, lump);
        browseBsp(m_map);
        // Drops what browsing recorded, so that later checks see the boxes of the command under
        // test and no others. Shell requests stay as they are.
        m_desktop.boxes.clear();
        m_desktop.waitCursorAtBoxes.clear();
    }

    // Looks into the viewer, open beside the window: its path field and its top-level items.
    void expectViewer(const std::string& bspPath, const std::vector<std::string>& topLevel) {
        // The viewer is one global dialog, so it is found here whichever command opened it. A
        // failed ASSERT leaves this helper but not the test that called it.
        QDialog* shown = app::g_entityViewDlg.GetSafeHwnd();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        [&](QDialog& window) {
            EXPECT_EQ(window.windowTitle().toStdString(), "BSP Entities");
            auto* path = window.findChild<QLineEdit*>(QStringLiteral("control1017"));
            EXPECT_EQ(path->text().toStdString(), bspPath);
            auto* tree = window.findChild<QTreeView*>(QStringLiteral("control1016"));
            std::vector<std::string> items;
            for (int row = 0; row < tree->model()->rowCount({}); ++row) {
                items.push_back(tree->model()->index(row, 0, {}).data().toString().toStdString());
            }
            EXPECT_EQ(items, topLevel);
        }(*shown);
    }

    std::string m_map;
};

TEST_F(MapCommandsTest, ExtractEntitiesExportsOpensTheFileAndShowsTheViewer) {
    probe();
    click(IDC_EXTRACT_ENTITIES);
    // The sample has five entities, but its two lights share one item. That gives four names, in
    // alphabetical order rather than in the order of the lump.
    expectViewer(m_map, {"func_door", "info_player_start", "light", "worldspawn"});

    EXPECT_EQ(readFile(m_dir.file("entities.txt")), withCrLf(sampleEntityLump()));
    // The size counts the lump's own bytes, its closing zero byte included, and not the CR LF text
    // on disk.
    EXPECT_EQ(field(IDC_STATUS), "Exported entities to [entities.txt], size " +
                                     std::to_string(sampleEntityLump().size()) + ".");
    // Has to stop the test on a wrong count, since the first element is read next.
    ASSERT_EQ(m_desktop.shellRequests.size(), 1u);
    EXPECT_EQ(m_desktop.shellRequests[0].file, "entities.txt");
    EXPECT_EQ(m_desktop.shellRequests[0].showCommand, SW_SHOWMINIMIZED);
    EXPECT_EQ(m_desktop.shellRequests[0].workingDirectory, currentWorkingDirectory());
    // The viewer is no modal run: the window stays usable beside it.
    EXPECT_TRUE(m_desktop.modalRuns.empty());
    EXPECT_TRUE(m_desktop.boxes.empty());
}

TEST_F(MapCommandsTest, ExtractEntitiesOfAnEmptyLumpOpensNoEditor) {
    // An empty lump is no failure: the file is still written, with size 0, and the viewer still
    // opens, with an empty tree. What falls away is the editor.
    probe("");
    click(IDC_EXTRACT_ENTITIES);
    expectViewer(m_map, {});
    EXPECT_EQ(field(IDC_STATUS), "Exported entities to [entities.txt], size 0.");
    EXPECT_EQ(readFile(m_dir.file("entities.txt")), "");
    EXPECT_TRUE(m_desktop.shellRequests.empty());
}

TEST_F(MapCommandsTest, ExtractEntitiesThatCannotReadTheMapShowsNoStaleTree) {
    probe();
    writeFile(m_dir.file("entities.txt"), "{\n\"classname\" \"from_another_map\"\n}\n");
    // The map vanishes after it was browsed, so the window still holds its path and the read fails
    // when Extract runs.
    ASSERT_EQ(::unlink(m_map.c_str()), 0);
    m_desktop.answerBox(IDYES);  // replace the file this program did not write
    click(IDC_EXTRACT_ENTITIES);
    // The entities.txt on disk held an entity of another map, so an empty tree shows that its text
    // was not taken for this map's.
    expectViewer(m_map, {});
    EXPECT_EQ(field(IDC_STATUS),
              "Could not open BSP file for reading. [" + m_map + ": No such file or directory]");
    EXPECT_TRUE(m_desktop.shellRequests.empty());
}

TEST_F(MapCommandsTest, VerifyEntitiesReportsTheMapsEntities) {
    struct Case {
        std::string lump;
        std::vector<Box> boxes;
        bool opensEditor;
    };
    // Both lumps give a count of two. The second one starts a third entity, but its bad line comes
    // before the closing brace, so that entity is not counted.
    const std::string countBox = "There are 2 entities\nIf this is a MP map keep it below 1000\n";
    const Case cases[] = {
        {"{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"light\"\n}\n",
         {{countBox, "Entity info.", MB_ICONINFORMATION, true},
          {"Sanned 6 lines\n\nEntities are OK.", "Verified Entities File", MB_ICONINFORMATION,
           true}},
         false},
        {"{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"light\"\n}\n{\n\"bad\"\n}\n",
         {{countBox, "Entity info.", MB_ICONINFORMATION, true},
          {"Error on line 8:\n\n\"bad\"\n\nLine should be of the format:\n\"<string>\" \"<string\"",
           "Error in Entities Data", MB_ICONEXCLAMATION, true}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lump);
        // In the second round the entities.txt of the first export is already there. The exact
        // list of boxes below shows that replacing the program's own export raises no question.
        probe(c.lump);
        // probe does not clear these, and the count below must be that of this round alone.
        m_desktop.shellRequests.clear();
        click(IDC_VERIFY_ENTITIES);
        EXPECT_EQ(m_desktop.boxes, c.boxes);
        EXPECT_EQ(field(IDC_STATUS), "Exported entities to [entities.txt], size " +
                                         std::to_string(c.lump.size()) + ".");
        ASSERT_EQ(m_desktop.shellRequests.size(), c.opensEditor ? 1u : 0u);
        if (c.opensEditor) {
            EXPECT_EQ(m_desktop.shellRequests[0].file, "entities.txt");
            EXPECT_EQ(m_desktop.shellRequests[0].showCommand, SW_SHOWMINIMIZED);
        }
        // The check's boxes come while its wait cursor stands.
        EXPECT_EQ(m_desktop.waitCursorAtBoxes, std::vector<int>(c.boxes.size(), 1));
        EXPECT_TRUE(m_desktop.modalRuns.empty());
    }
}

TEST_F(MapCommandsTest, VerifyEntitiesNeverWritesOverTheEntitiesFileBeingEdited) {
    probe();
    click(IDC_EXTRACT_ENTITIES);
    expectViewer(m_map, {"func_door", "info_player_start", "light", "worldspawn"});
    const std::string edited = "{\r\n\"classname\" \"edited\"\r\n}\r\n";
    writeFile(m_dir.file("entities.txt"), edited);
    // Choosing the exported file as the entities file makes it the one being edited. From here on
    // an export to that name would destroy the edited text.
    browseEntities(m_dir.file("entities.txt"));
    m_desktop.boxes.clear();
    m_desktop.shellRequests.clear();

    click(IDC_VERIFY_ENTITIES);
    EXPECT_EQ(readFile(m_dir.file("entities.txt")), edited);
    EXPECT_EQ(field(IDC_STATUS), app::kVerifyExportSkipped);
    // The boxes speak of the map's entities, as the export would have written them.
    writeFile(m_dir.file("maps/exported.txt"), withCrLf(sampleEntityLump()));
    // The expected boxes come from the program's own check, run on a CR LF copy of the lump, so
    // their wording is not repeated here. The edited text has one entity and the sample has five,
    // so boxes made from the wrong file would differ.
    std::vector<Box> expected;
    for (const auto& box :
         entities::verifyBoxes(entities::VerifyEntityFile(m_dir.file("maps/exported.txt")),
                               entities::VerifyCommand::VerifyEntities)) {
        expected.push_back({box.text, box.caption, iconStyle(box.icon), true});
    }
    EXPECT_EQ(m_desktop.boxes, expected);
    EXPECT_TRUE(m_desktop.shellRequests.empty());
}

TEST_F(MapCommandsTest, VerifyEntitiesDoesNotPassOffAnOlderExportAsTheMaps) {
    probe();
    writeFile(m_dir.file("entities.txt"), "{\n\"classname\" \"from_another_map\"\n}\n");
    ASSERT_EQ(::unlink(m_map.c_str()), 0);
    // Extract has to be told Yes before it replaces a foreign entities.txt. Here no box at all is
    // expected: neither that question nor a check of the old text.
    click(IDC_VERIFY_ENTITIES);
    EXPECT_EQ(field(IDC_STATUS),
              "Could not open BSP file for reading. [" + m_map + ": No such file or directory]");
    EXPECT_TRUE(m_desktop.boxes.empty());
    EXPECT_TRUE(m_desktop.shellRequests.empty());
}

TEST_F(MapCommandsTest, InsertEntitiesVerifiesThenWritesTheNewMap) {
    probe();
    const std::string entities = m_dir.file("edited.txt");
    writeFile(entities, "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n");
    browseEntities(entities);
    m_desktop.boxes.clear();

    click(IDC_INSERT_ENTITIES);

    // Insert shows the same two kinds of box as Verify, the count and then the result, but the
    // result ends in "File OK to insert." instead of "Entities are OK."
    EXPECT_EQ(m_desktop.boxes,
              (std::vector<Box>{{"There are 1 entities\nIf this is a MP map keep it below 1000\n",
                                 "Entity info.", MB_ICONINFORMATION, true},
                                {"Sanned 3 lines\n\nFile OK to insert.", "Verified Entities File",
                                 MB_ICONINFORMATION, true}}));
    EXPECT_EQ(field(IDC_STATUS), "Finished writing new BSP file.");
    const std::string newMap = readFile(m_dir.file("maps/dm2.bsp"));
    // The edited file has CR LF line ends and the lump in the map has LF, so the text must have
    // been converted on its way in.
    EXPECT_NE(newMap.find("{\n\"classname\" \"worldspawn\"\n}\n"), std::string::npos);
    // The listing is exact, so a working file left behind in this folder would fail the test.
    EXPECT_EQ(listFolder(m_dir.path()),
              (std::vector<std::string>{"edited.txt", "entities.txt", "maps"}));
}

TEST_F(MapCommandsTest, InsertEntitiesWritesAMapOfAnIdLineageLayout) {
    // Entries of offset then length, a lump after the entity lump in the file.
    const bsp::BspLayout layout = bsp::findVariant(46)->firstLayout();
    // The entity lump is four bytes long and lump 5 lies behind it. A longer entity text therefore
    // has to push lump 5 back, and the entry of lump 5 has to follow.
    TestBspWriter(46, layout, "IBSP").lump(0, "{\n}\n").lump(5, "kept").writeTo(m_map);
    const std::string original = readFile(m_map);
    browseBsp(m_map);
    const std::string entities = m_dir.file("edited.txt");
    writeFile(entities, "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n");
    browseEntities(entities);
    m_window.m_strNewBspPath = m_dir.file("maps/dm2.bsp");
    // FALSE moves the member into the window's field, as in MFC; TRUE would overwrite the path
    // just set with what the field holds.
    m_window.UpdateData(FALSE);

    click(IDC_INSERT_ENTITIES);

    EXPECT_EQ(field(IDC_STATUS), "Finished writing new BSP file.");
    const std::string newMap = readFile(m_dir.file("maps/dm2.bsp"));
    const auto text = entryOf(newMap, 0, layout);
    // The text has 29 characters, and the zero byte makes 30; the explicit count keeps that byte
    // in the std::string. The entry records 30, while the space taken in the file is rounded up to
    // 32.
    EXPECT_EQ(
        newMap.substr(static_cast<std::size_t>(text.offset), static_cast<std::size_t>(text.length)),
        std::string("{\n\"classname\" \"worldspawn\"\n}\n\0", 30));
    const auto kept = entryOf(newMap, 5, layout);
    EXPECT_EQ(kept.offset, entryOf(original, 5, layout).offset + 28);  // 32 - 4
    EXPECT_EQ(newMap.substr(static_cast<std::size_t>(kept.offset), 4), "kept");
}

TEST_F(MapCommandsTest, InsertEntitiesLeavesTheOriginalWhenTheNewPathNamesIt) {
    probe();
    const std::string original = readFile(m_map);
    const std::string entities = m_dir.file("edited.txt");
    writeFile(entities, "{\n\"classname\" \"worldspawn\"\n}\n");
    browseEntities(entities);
    // Another spelling of m_map's own path: without its dot parts it is maps/dm.bsp again.
    // Comparing the two strings would not show that they name one file.
    m_window.m_strNewBspPath = m_dir.file("maps/../maps/./dm.bsp");
    m_window.UpdateData(FALSE);

    click(IDC_INSERT_ENTITIES);

    EXPECT_NE(field(IDC_STATUS), "Finished writing new BSP file.");
    EXPECT_NE(field(IDC_STATUS).find("dm.bsp"), std::string::npos);
    // Compares the whole content, which also rules out a map that was emptied before the command
    // gave up.
    EXPECT_EQ(readFile(m_map), original);
    EXPECT_FALSE(fileExists(m_dir.file("debug.txt")));
}

}  // namespace
}  // namespace vantor::test
