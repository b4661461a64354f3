// The entity editor window's own way in: a map of any variant opened there, written anew there.
#include <gtest/gtest.h>

#include <filesystem>

#include <QDialog>
#include <QListWidget>
#include <QTableView>
#include <QTest>

#include "app/entity_editor_panel.h"
#include "app/entity_pairs_model.h"
#include "app/window_texts.h"
#include "bsp/bsp_variants.h"
#include "bsp/new_map_path.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/sample_map.h"
#include "tests/archive/zip_fixture.h"
#include "tests/support/bsp_writer.h"

namespace vantor::test {
namespace {

// A variant the main window reads but does not extract: 17 entries of offset then length, the
// entities first.
const std::string kLump = std::string(
                              "{\n\"classname\" \"worldspawn\"\n}\n"
                              "{\n\"classname\" \"light\"\n\"light\" \"200\"\n}\n") +
                          '\0';

// Lump 0 is left out of the loop because it takes the entities. The others get 4, 8 or 0 bytes in
// turn; lump 5, for one, holds eight times 'f'.
void writeOtherVariantMap(const std::string& path, const std::string& lump = kLump) {
    TestBspWriter map(46, bsp::findVariant(46)->firstLayout(), "IBSP");
    for (int i = 1; i < 17; ++i) {
        map.lump(i, std::string(static_cast<std::size_t>(4 * (i % 3)), static_cast<char>('a' + i)));
    }
    map.lump(0, lump);
    map.writeTo(path);
}

// Adds what tests of the viewer need beyond the main window: waiting for its editor, changing a
// value as the table does, and reading its status line.
class ViewerOpenMapTest : public MainWindowTest {
protected:
    app::EntityEditorPanel* waitForEditor() {
        app::EntityEditorPanel* editor = app::g_entityViewDlg.Editor();
        // Allows about two seconds in steps of ten milliseconds. qWait keeps the event loop
        // running, without which the editor could not finish loading.
        for (int wait = 0; wait < 200 && editor != nullptr && !editor->editing(); ++wait) {
            QTest::qWait(10);
        }
        // Null stands for both a missing editor and one that did not take the text in time, so
        // callers check the result before they use it.
        return editor != nullptr && editor->editing() ? editor : nullptr;
    }
    void editFirstValue(app::EntityEditorPanel& editor, int entity, const QString& value) {
        editor.selectEntity(entity);
        auto* pairs = static_cast<app::EntityPairsModel*>(editor.table()->model());
        // Row 1 is the pair after classname when that comes first; for entity 1 of kLump it is
        // "light" "200". Entities are counted from 0.
        ASSERT_TRUE(pairs->setData(pairs->index(1, app::EntityPairsModel::kValueColumn), value,
                                   Qt::EditRole));
        // Lets whatever the edit has queued run before the test goes on to write the map.
        QCoreApplication::processEvents();
    }
    std::string viewerStatus() const {
        return app::g_entityViewDlg.Editor()->status().toStdString();
    }
};

TEST_F(ViewerOpenMapTest, AMapTheMainWindowDoesNotExtractIsEditedAndWrittenAnewInTheViewer) {
    const std::string map = m_dir.file("maps/tessel.bsp");
    std::filesystem::create_directories(m_dir.file("maps"));
    writeOtherVariantMap(map);
    browseBsp(map);
    // The main window reads this variant but offers no extraction, so its status has to point to
    // the editor instead.
    EXPECT_FALSE(enabled(IDC_EXTRACT_ENTITIES));
    EXPECT_NE(field(IDC_STATUS).find(app::kEditorOpensItText), std::string::npos)
        << field(IDC_STATUS);

    m_window.EditInViewer(map);
    app::EntityEditorPanel* editor = waitForEditor();
    ASSERT_NE(editor, nullptr);
    // The text goes beside the map, not into the working directory where the main window's export
    // lands.
    const std::string exported = m_dir.file("maps/entities.txt");
    EXPECT_NE(readFile(exported).find("\"light\" \"200\""), std::string::npos)
        << "exported beside the map";
    EXPECT_EQ(app::g_entityViewDlg.m_strBspPath, map);

    editFirstValue(*editor, 1, QStringLiteral("300"));
    m_desktop.answerBox(platform::IDYES);  // save the edit before writing
    app::g_entityViewDlg.OnWriteNewMap();
    const std::string newMap = bsp::deriveNewBspPath(map);
    // Stops here if no new map came, with the viewer's status as the explanation.
    ASSERT_TRUE(fileExists(newMap)) << viewerStatus();
    EXPECT_NE(readFile(newMap).find("\"light\" \"300\""), std::string::npos);
    EXPECT_EQ(readFile(map).find("\"300\""), std::string::npos) << "the original is untouched";
    EXPECT_NE(viewerStatus().find(newMap), std::string::npos) << viewerStatus();

    // A file already at the new map's path, which the viewer does not show, is replaced only
    // when the user says so.
    writeFile(newMap, "not a map of ours");
    // Only the box of the second write is to be counted below.
    m_desktop.boxes.clear();
    app::g_entityViewDlg.OnWriteNewMap();  // the default answer is No
    // One box means that the question about saving did not come again: the edit was saved during
    // the first write.
    ASSERT_EQ(m_desktop.boxes.size(), 1u);
    EXPECT_NE(m_desktop.boxes[0].text.find("exists"), std::string::npos);
    EXPECT_EQ(readFile(newMap), "not a map of ours");

    // Opened again, the saved edits are taken as they are.
    m_desktop.boxes.clear();
    // Answers the one question that opening the map again brings up.
    m_desktop.answerBox(platform::IDYES);
    EXPECT_TRUE(app::g_entityViewDlg.OpenMap(map));
    ASSERT_EQ(m_desktop.boxes.size(), 1u);
    // The original map still says 200, so 300 can only have come from the saved text, which was
    // not exported over.
    EXPECT_NE(readFile(exported).find("\"300\""), std::string::npos);
}

TEST_F(ViewerOpenMapTest, WriteNewMapAsksBeforeWritingATextThatFailsTheCheck) {
    const std::string map = m_dir.file("tessel.bsp");
    // The bare word is not a pair of quoted strings, which is what makes the check fail.
    writeOtherVariantMap(map, std::string("{\n\"classname\" \"worldspawn\"\nbroken\n}\n") + '\0');
    m_window.EditInViewer(map);
    // Stops if the text was not exported beside the map, as there would then be nothing to check.
    ASSERT_EQ(app::g_entityViewDlg.m_strEntitiesPath, m_dir.file("entities.txt"));
    m_desktop.boxes.clear();
    app::g_entityViewDlg.OnWriteNewMap();  // the default answer is No
    ASSERT_FALSE(m_desktop.boxes.empty());
    // The question comes last; boxes of the check may stand before it.
    EXPECT_EQ(m_desktop.boxes.back().text, app::kInsertQuestion);
    EXPECT_FALSE(fileExists(bsp::deriveNewBspPath(map)));
    // A refusal is reported in the status line too, so the user is told that no map came of it.
    EXPECT_NE(viewerStatus().find("was not written"), std::string::npos) << viewerStatus();
}

TEST_F(ViewerOpenMapTest, TheViewerTakesADropOfOneMapOnly) {
    const std::string map = m_dir.file("tessel.bsp");
    writeOtherVariantMap(map);
    const std::string text = m_dir.file("notes.txt");
    writeFile(text, "notes");
    m_window.EditInViewer(map);
    app::CEntityViewDlg& viewer = app::g_entityViewDlg;
    EXPECT_FALSE(viewer.OnDragFiles({text}));
    EXPECT_FALSE(viewer.OnDragFiles({map, text}));
    // Two maps are refused as well, so it is the number of files that counts here and not their
    // kind.
    EXPECT_FALSE(viewer.OnDragFiles({map, map}));

    const std::string other = m_dir.file("other/dm.bsp");
    std::filesystem::create_directories(m_dir.file("other"));
    // A map of the other family, in another folder, so that both the map path and the entities
    // path have to change.
    writeSampleMap(other);
    ASSERT_TRUE(viewer.OnDragFiles({other}));
    viewer.OnDropFiles({other});
    EXPECT_EQ(viewer.m_strBspPath, other);
    EXPECT_EQ(viewer.m_strEntitiesPath, m_dir.file("other/entities.txt"));
    ASSERT_NE(waitForEditor(), nullptr);
    // The words come from the message of the sample's worldspawn, so the editor holds the dropped
    // map's text and not that of the one before.
    EXPECT_NE(waitForEditor()->edits()->text().find("Foundry Halls"), std::string::npos);
}

// An archive as servers keep maps: a map of each family, and a member that is no map.
class ArchiveMapTest : public ViewerOpenMapTest {
protected:
    // The maps are first written as plain files, because the archive is filled from their bytes.
    void SetUp() override {
        ViewerOpenMapTest::SetUp();
        writeOtherVariantMap(m_dir.file("tessel.bsp"));
        writeSampleMap(m_dir.file("dm.bsp"));
        writeZip(m_archive, {{"readme.txt", "hello"},
                             {"maps/tessel.bsp", readFile(m_dir.file("tessel.bsp"))},
                             {"maps/dm.bsp", readFile(m_dir.file("dm.bsp")), false}});
        // With the plain files gone, a test that finds a map's content can have it from the
        // archive alone.
        std::filesystem::remove(m_dir.file("tessel.bsp"));
        std::filesystem::remove(m_dir.file("dm.bsp"));
        // Taken before a command runs, so that tests can compare the archive's members afterwards.
        m_stored = readStored(m_archive);
    }
    // The chooser picks the map whose line begins with member, after noting what it listed.
    void pickInChooser(const std::string& member) {
        // The handler runs later, when the chooser opens, so it holds its own copy of member; a
        // reference could point to a string that no longer exists.
        m_desktop.answerModal([this, member](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("archiveMaps"));
            for (int row = 0; list != nullptr && row < list->count(); ++row) {
                m_listed.push_back(list->item(row)->text().toStdString());
                // The line break is part of the comparison, so the first line must match in full
                // and a longer name with the same beginning is not picked. The loop runs on after
                // a match, to note the remaining maps.
                if (m_listed.back().rfind(member + "\n", 0) == 0) {
                    list->setCurrentRow(row);
                }
            }
            // Accepts even if no line matched; the tests then notice the wrong map by its path.
            return static_cast<int>(QDialog::Accepted);
        });
    }

    std::string m_archive = m_dir.file("pak0.pk3");
    StoredArchive m_stored;
    std::vector<std::string> m_listed;
};

TEST_F(ArchiveMapTest, TheViewerOpensAMapOfAnArchiveAndWritesTheNewMapBesideIt) {
    m_window.EditInViewer(m_dir.file("tessel.bsp"));  // the viewer open, on nothing yet
    // One command uses both answers: the file dialog gives the archive, then the chooser gives the
    // map inside it.
    m_desktop.answerFileDialog(m_archive);
    pickInChooser("maps/tessel.bsp");
    app::g_entityViewDlg.OnOpenMap();
    // The archive has three members, but the text file is not offered.
    ASSERT_EQ(m_listed.size(), 2u);
    // The maps come in the archive's order; by name, dm would stand before tessel.
    EXPECT_NE(m_listed[1].find("maps/dm.bsp\n"), std::string::npos);
    EXPECT_NE(m_listed[0].find("Moraine"), std::string::npos) << m_listed[0] << ": its variant";
    // A map in an archive is named by the archive's path, a colon and the member's name.
    EXPECT_EQ(app::g_entityViewDlg.m_strBspPath, m_archive + ":maps/tessel.bsp");
    app::EntityEditorPanel* editor = waitForEditor();
    ASSERT_NE(editor, nullptr);
    // Beside the archive, as a member has no folder on disk. The maps/ part of its name is
    // dropped.
    EXPECT_EQ(app::g_entityViewDlg.m_strEntitiesPath, m_dir.file("entities.txt"));

    editFirstValue(*editor, 1, QStringLiteral("300"));
    m_desktop.answerBox(platform::IDYES);  // save the edit before writing
    app::g_entityViewDlg.OnWriteNewMap();
    // Derived from the member's file name with a 2 added, and placed in the archive's folder.
    const std::string newMap = m_dir.file("tessel2.bsp");
    ASSERT_TRUE(fileExists(newMap)) << viewerStatus();
    EXPECT_NE(readFile(newMap).find("\"light\" \"300\""), std::string::npos);
    EXPECT_NE(viewerStatus().find(app::archiveKeptText(m_archive + ":maps/tessel.bsp", newMap)),
              std::string::npos)
        << viewerStatus();
    EXPECT_EQ(readStored(m_archive).members, m_stored.members) << "the archive is as it was";
}

TEST_F(ArchiveMapTest, BrowseTakesAMapOfAnArchiveAndInsertWritesAPlainMapBesideIt) {
    m_desktop.answerFileDialog(m_archive);
    pickInChooser("maps/dm.bsp");
    click(IDC_BROWSE_BSP);
    const std::string member = m_archive + ":maps/dm.bsp";
    EXPECT_EQ(field(IDC_BSP_PATH), member);
    ASSERT_TRUE(enabled(IDC_EXTRACT_ENTITIES)) << field(IDC_STATUS);
    const std::string newMap = m_dir.file("dm2.bsp");
    // The path offered for the new map leaves the archive as well: maps/dm.bsp becomes dm2.bsp in
    // the folder of pak0.pk3.
    EXPECT_EQ(field(IDC_NEW_BSP_PATH), newMap);

    click(IDC_EXTRACT_ENTITIES);
    EXPECT_NE(readFile(m_dir.file("entities.txt")).find("Foundry Halls"), std::string::npos);
    // Takes the fresh export back unchanged as the text to insert.
    browseEntities(m_dir.file("entities.txt"));
    m_desktop.boxes.clear();
    click(IDC_INSERT_ENTITIES);
    // The export of this very map: Verify's boxes, no question.
    for (const auto& box : m_desktop.boxes) {
        // Tests the bit that gives a box its Yes and No buttons; a box without it merely informs.
        EXPECT_EQ(box.type & platform::MB_YESNO, 0u) << box.text;
    }
    ASSERT_TRUE(fileExists(newMap)) << field(IDC_STATUS);
    EXPECT_NE(field(IDC_STATUS).find(app::archiveKeptText(member, newMap)), std::string::npos)
        << field(IDC_STATUS);
    EXPECT_EQ(readStored(m_archive).members, m_stored.members);
}

TEST_F(ArchiveMapTest, AnArchiveNamedOnTheCommandLineAsksForOneOfItsMapsAsBrowseDoes) {
    // No file dialog is answered here, since the archive is already known and the chooser is the
    // one step left.
    m_window.m_strStartBsp = m_archive;
    pickInChooser("maps/dm.bsp");
    m_window.OpenStartFiles();
    EXPECT_EQ(m_listed.size(), 2u);
    EXPECT_EQ(field(IDC_BSP_PATH), m_archive + ":maps/dm.bsp");
    EXPECT_TRUE(enabled(IDC_EXTRACT_ENTITIES)) << field(IDC_STATUS);
}

TEST_F(ArchiveMapTest, AnArchiveWithoutAMapOrNotAnArchiveIsSaidAndNothingIsChosen) {
    const std::string empty = m_dir.file("empty.pk3");
    writeZip(empty, {{"readme.txt", "hello"}});
    const std::string fake = m_dir.file("fake.pk3");
    writeFile(fake, "not a zip");
    const struct {
        // The first archive can be read but has no map; the second is not an archive, so its
        // status is expected to name the file.
        std::string archive;
        const char* said;
    } cases[] = {{empty, "holds no map"}, {fake, "fake.pk3"}};
    for (const auto& each : cases) {
        m_desktop.answerFileDialog(each.archive);
        click(IDC_BROWSE_BSP);
        // The path stays empty in both cases, so a failed choice leaves nothing half chosen
        // behind.
        EXPECT_EQ(field(IDC_BSP_PATH), "") << each.archive;
        EXPECT_NE(field(IDC_STATUS).find(each.said), std::string::npos) << field(IDC_STATUS);
    }
    // Cancel in the chooser chooses nothing.
    m_desktop.answerFileDialog(m_archive);
    // No answer is queued for the chooser this time, which amounts to Cancel.
    click(IDC_BROWSE_BSP);
    EXPECT_EQ(field(IDC_BSP_PATH), "");
    // Three archives were browsed but one chooser was shown, so the two unusable ones were turned
    // down before it opened.
    EXPECT_EQ(m_desktop.modalRuns.size(), 1u);
}

}  // namespace
}  // namespace vantor::test
