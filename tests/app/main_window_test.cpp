/*
 * Drives the main window through its buttons, fields and keys, and checks what the user would see.
 * Each test starts with a window the fixture has just created over a scripted desktop, which
 * answers file dialogs and records message boxes and modal runs. The usual path is a browse: an
 * answer is lined up, the button is clicked, and the probe of the chosen map sets the status, the
 * message box, the path for the new map and the enabled buttons. The answer has to be lined up
 * before the click, because the click opens the dialog.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include "app/window_texts.h"
#include "bsp/bsp_variants.h"
#include "bsp/probe.h"
#include "platform/working_directory.h"
#include "res/resource.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/sample_map.h"
#include "tests/support/bsp_writer.h"

namespace vantor::test {
namespace {

using namespace vantor::platform;
using Box = ScriptedDesktop::ShownBox;

// A map the probe accepts is enough to enable these; one it refuses leaves them disabled.
constexpr int kProbeOnlyIds[] = {IDC_EXTRACT_ENTITIES, IDC_VERIFY_ENTITIES};
// Expected to be enabled once both a map and an entities file have been browsed for.
constexpr int kEntitiesFileIds[] = {IDC_VIEW_ENTITIES, IDC_VERIFY, IDC_INSERT_ENTITIES,
                                    IDC_CLASSNAMES, IDC_PURGE};

TEST_F(MainWindowTest, OpensWithOnlyTheAlwaysAvailableControlsEnabled) {
    EXPECT_EQ(m_window.GetSafeHwnd()->windowTitle().toStdString(), "Vantor BSP Editor V1.2r");
    for (const int id : {IDC_EXTRACT_ENTITIES, IDC_VERIFY_ENTITIES, IDC_VIEW_ENTITIES, IDC_VERIFY,
                         IDC_INSERT_ENTITIES, IDC_PURGE, IDC_CLASSNAMES}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(enabled(id));
    }
    for (const int id : {IDC_BROWSE_BSP, IDC_BROWSE_ENTITIES, IDC_REFRESH, IDOK, IDC_BSP_PATH,
                         IDC_NEW_BSP_PATH, IDC_ENTITIES_PATH, IDC_STATUS}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(enabled(id));
    }
    // Being the default button is what lets Enter in a field close the window through Exit.
    EXPECT_TRUE(button(IDOK)->isDefault());
    EXPECT_EQ(field(IDC_STATUS), "");
    EXPECT_FALSE(m_window.GetSafeHwnd()->windowIcon().isNull());
}

TEST_F(MainWindowTest, BrowsingAVantorMapProbesItEnablesExtractionAndDerivesTheNewPath) {
    // The fixture has made its fresh folder the working one, so this relative name and
    // m_dir.file("maps/...") mean the same place.
    ASSERT_EQ(::mkdir("maps", 0700), 0);
    const std::string map = m_dir.file("maps/dm.bsp");
    writeSampleMap(map);
    // Compared at the end: browsing to a file in maps must not move the process into that folder.
    const auto cwdBefore = currentWorkingDirectory();

    browseBsp(map);

    ASSERT_EQ(m_desktop.fileRequests.size(), 1u);
    const FileDialogRequest& request = m_desktop.fileRequests[0];
    EXPECT_EQ(request.defaultExtension, "*.BSP");
    EXPECT_EQ(request.filter, "Vantor BSP Files (*.BSP)|*.BSP|Map Archives (*.PK3)|*.PK3|");
    EXPECT_EQ(request.flags, 6u);
    EXPECT_FALSE(request.initialDirectory.empty());
    EXPECT_EQ(field(IDC_BSP_PATH), map);
    EXPECT_EQ(field(IDC_STATUS), "This is a Vantor Retail 1.1 BSP file.");
    // The whole list is compared, so a second box would fail the test as well as a wrong text.
    EXPECT_EQ(m_desktop.boxes,
              (std::vector<Box>{{"This is a Vantor Retail 1.1 BSP file.", "Verify BSP File",
                                 MB_OK | MB_ICONINFORMATION, true}}));
    EXPECT_EQ(field(IDC_NEW_BSP_PATH), m_dir.file("maps/dm2.bsp"));
    // The field and the member behind it must agree.
    EXPECT_EQ(m_window.m_strNewBspPath, m_dir.file("maps/dm2.bsp"));
    for (const int id : kProbeOnlyIds) {
        EXPECT_TRUE(enabled(id));
    }
    // The probe leaves the layout of the map it read in these globals, so they show which format
    // was recognised.
    EXPECT_EQ(g_numLumps, 33);
    EXPECT_EQ(g_entityLumpIndex, 29);
    EXPECT_EQ(currentWorkingDirectory(), cwdBefore);
}

TEST_F(MainWindowTest, EachProbeOutcomeSetsExtractionAndTheNewPath) {
    ASSERT_EQ(::mkdir("a.bsp", 0700), 0);
    struct Case {
        const char* name;
        int version;  // 0: no file at all
        const char* status;
        bool enabled;
        const char* newPath;  // after a first probe that left "earlier"
    };
    // The new path gets a 2 before each lower-case ".bsp", a folder's included, so a.bsp/b.bsp
    // becomes a2.bsp/b2.bsp. DM.BSP has no lower-case match and stays the same. A refused map
    // leaves the path alone.
    const Case cases[] = {
        {"a.bsp/b.bsp", 58, "This is a Vantor DEMO BSP file.", true, "a2.bsp/b2.bsp"},
        {"DM.BSP", 59, "This is a Vantor Retail 1.1 BSP file.", true, "DM.BSP"},
        {"old.bsp", 46, "This is a Moraine BSP file.", false, "earlier"},
        {"missing.bsp", 0, "This is not a BSP file. [<path>: No such file or directory]", false,
         "earlier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.file(c.name);
        // Version 0 writes nothing, so the probe meets a path that does not exist.
        if (c.version != 0) {
            writeSampleMap(path, c.version);
        }
        m_window.m_strNewBspPath = m_dir.file("earlier");
        // FALSE copies the members out to the controls. Both then hold "earlier", and a row that
        // should not touch the path can be told from one that wrote it.
        m_window.UpdateData(FALSE);
        browseBsp(path);
        EXPECT_EQ(field(IDC_BSP_PATH), path);
        std::string status = c.status;
        if (const auto at = status.find("<path>"); at != std::string::npos) {
            // The folder differs from run to run, so the real path takes the place of the six
            // characters of the marker.
            status.replace(at, 6, path);
        }
        // A map read but not extracted here is one the entity editor window opens.
        const bool readOnlyHere = bsp::ClassifyBspFile(path).readable() && !c.enabled;
        // For the version 46 map the field gets an extra sentence, while the box checked below
        // keeps the plain status. The missing file is not readable and gets no such sentence.
        EXPECT_EQ(field(IDC_STATUS),
                  readOnlyHere ? status + " " + app::kEditorOpensItText : status);
        EXPECT_EQ(m_desktop.boxes.back().text, status);
        EXPECT_EQ(m_desktop.boxes.back().type, c.enabled ? MB_ICONINFORMATION : MB_ICONEXCLAMATION);
        EXPECT_EQ(field(IDC_NEW_BSP_PATH), m_dir.file(c.newPath));
        for (const int id : kProbeOnlyIds) {
            EXPECT_EQ(enabled(id), c.enabled);
        }
    }
}

TEST_F(MainWindowTest, CancellingEitherBrowseChangesNothing) {
    writeSampleMap(m_dir.file("dm.bsp"));
    writeFile(m_dir.file("ents.txt"), "{\n\"classname\" \"light\"\n}\n");
    // Both files are browsed for first, so every field is filled and every button enabled. A
    // cancel that cleared or disabled something would then show.
    browseBsp(m_dir.file("dm.bsp"));
    browseEntities(m_dir.file("ents.txt"));
    const std::vector<std::string> fieldsBefore{field(IDC_BSP_PATH), field(IDC_NEW_BSP_PATH),
                                                field(IDC_ENTITIES_PATH), field(IDC_STATUS)};
    const std::size_t boxesBefore = m_desktop.boxes.size();
    for (const int browse : {IDC_BROWSE_BSP, IDC_BROWSE_ENTITIES}) {
        SCOPED_TRACE(browse);
        m_desktop.cancelFileDialog();
        click(browse);
        EXPECT_EQ((std::vector<std::string>{field(IDC_BSP_PATH), field(IDC_NEW_BSP_PATH),
                                            field(IDC_ENTITIES_PATH), field(IDC_STATUS)}),
                  fieldsBefore);
        EXPECT_EQ(m_desktop.boxes.size(), boxesBefore);
        for (const int id : kProbeOnlyIds) {
            EXPECT_TRUE(enabled(id));
        }
        for (const int id : kEntitiesFileIds) {
            EXPECT_TRUE(enabled(id));
        }
    }
}

TEST_F(MainWindowTest, TextTypedIntoTheNewPathSurvivesTheNextCommand) {
    // A version 46 map derives no new path, so the typed text could be lost only by the window
    // writing an old member back over the field.
    writeSampleMap(m_dir.file("dm.bsp"), 46);
    QApplication::setActiveWindow(m_window.GetSafeHwnd());
    QWidget* newPath = m_window.GetDlgItem(IDC_NEW_BSP_PATH);
    newPath->setFocus();
    QTest::keyClicks(newPath, "/maps/typed.bsp");
    button(IDC_BROWSE_BSP)->setFocus();
    browseBsp(m_dir.file("dm.bsp"));
    EXPECT_EQ(field(IDC_NEW_BSP_PATH), "/maps/typed.bsp");
    // The typed text must have been read into the member too, or the next copy from members to
    // fields would wipe it.
    EXPECT_EQ(m_window.m_strNewBspPath, "/maps/typed.bsp");
}

TEST_F(MainWindowTest, EnterInAnyFieldClosesThroughExitAndEscapeCancels) {
    struct Case {
        int control;
        Qt::Key key;
        int result;
    };
    const Case cases[] = {
        {IDC_BSP_PATH, Qt::Key_Return, IDOK},     {IDC_NEW_BSP_PATH, Qt::Key_Return, IDOK},
        {IDC_ENTITIES_PATH, Qt::Key_Enter, IDOK}, {IDC_STATUS, Qt::Key_Return, IDOK},
        {IDC_CLASSNAMES, Qt::Key_Return, IDOK},   {IDC_NEW_BSP_PATH, Qt::Key_Escape, IDCANCEL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.control << " " << c.key);
        // The row before has closed the window, so each row opens it again.
        ASSERT_TRUE(m_window.Create());
        QApplication::setActiveWindow(m_window.GetSafeHwnd());
        QWidget* control = m_window.GetDlgItem(c.control);
        // The class names start out disabled, and a disabled control cannot take the focus.
        control->setEnabled(true);
        control->setFocus();
        // The key goes to whichever widget holds the focus, since a compound control may pass the
        // focus to a field inside it.
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(m_window.ModalResult(), c.result);
        EXPECT_TRUE(m_desktop.boxes.empty());
    }
}

TEST_F(MainWindowTest, AboutBoxOpensForTheAboutCommandWhateverItsLowFourBits) {
    struct Case {
        UINT command;
        bool opens;
    };
    // The low four bits are ignored: 0x1F without them is 0x10 and opens the box, while 0x20
    // differs above them and does not.
    for (const Case c : {Case{0x10, true}, Case{0x1F, true}, Case{0x20, false}, Case{0xF060, false},
                         Case{0x00, false}}) {
        SCOPED_TRACE(c.command);
        // Cleared so that each row counts its own runs only.
        m_desktop.modalRuns.clear();
        m_window.OnSysCommand(c.command);
        EXPECT_EQ(m_desktop.modalRuns.size(), c.opens ? 1u : 0u);
    }
    m_desktop.modalRuns.clear();
    QApplication::setActiveWindow(m_window.GetSafeHwnd());
    QTest::keyClick(m_window.GetSafeHwnd(), Qt::Key_F1);
    const auto actions = m_window.GetSafeHwnd()->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->text().toStdString(), "&About VantorBSPEditor...");
    actions[0]->trigger();
    // One run comes from F1 and one from the action, and both must open the same box.
    ASSERT_EQ(m_desktop.modalRuns.size(), 2u);
    EXPECT_EQ(m_desktop.modalRuns[0].caption, "About VantorBSPEditor");
    EXPECT_EQ(m_desktop.modalRuns[1].caption, "About VantorBSPEditor");
}

}  // namespace
}  // namespace vantor::test
