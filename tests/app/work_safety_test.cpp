// The window keeps the map maker's work: an entities.txt edited since the window wrote it, a
// good new map when the text fails the check, and it says what went wrong with a file.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <QApplication>
#include <QTest>

#include "app/window_texts.h"
#include "res/resource.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/sample_map.h"

namespace vantor::test {
namespace {

using namespace vantor::platform;

const char* const kBrokenLine = "{\r\n\"classname\" \"light\r\n}\r\n";  // no closing quote
const char* const kGoodText = "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n";

// Each test starts with a new sample map, dm.bsp, already chosen in the window. The base set-up
// runs first, because the steps after it use the fixture's folder and window.
class WorkSafetyTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        m_map = m_dir.file("dm.bsp");
        writeSampleMap(m_map);
        browseBsp(m_map);
    }
    // Extract writes to this path, beside the map. The tests write here to play the map maker's
    // edits and read it back to see whether they survived.
    std::string exported() const { return m_dir.file("entities.txt"); }

    std::string m_map;
};

TEST_F(WorkSafetyTest, InsertAsksBeforeWritingAMapWhoseTextFailedTheCheck) {
    const std::string entities = m_dir.file("ents.txt");
    const std::string newMap = m_dir.file("dm2.bsp");
    const std::string earlier = "an earlier good map";
    struct Case {
        const char* name;
        const char* text;
        int answer;  // 0: the box's default
        bool asked;
        bool written;
    };
    const Case cases[] = {
        {"default is No", kBrokenLine, 0, true, false},
        {"No", kBrokenLine, IDNO, true, false},
        {"Yes writes it anyway", kBrokenLine, IDYES, true, true},
        {"a passing check asks nothing", kGoodText, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(entities, c.text);
        // Laid down anew for each case, since a Yes overwrites it. Finding these bytes afterwards
        // shows that the insert left the file alone.
        writeFile(newMap, earlier);
        browseEntities(entities);
        // Cleared after browsing, so a box shown by the browse cannot pass for the insert's
        // question.
        m_desktop.boxes.clear();
        // With 0 no answer is queued and the box takes its default button, which MB_DEFBUTTON2
        // makes No.
        if (c.answer != 0) {
            m_desktop.answerBox(c.answer);
        }
        click(IDC_INSERT_ENTITIES);
        // Found by its MB_YESNO bit and not by its place, so a plain OK box shown before or after
        // it does not count.
        const auto question = std::find_if(m_desktop.boxes.begin(), m_desktop.boxes.end(),
                                           [](const auto& box) { return box.type & MB_YESNO; });
        // An assertion that stops the test, because question is dereferenced below and must not be
        // end() there.
        ASSERT_EQ(question != m_desktop.boxes.end(), c.asked);
        if (c.asked) {
            EXPECT_EQ(question->text, app::kInsertQuestion);
            EXPECT_EQ(question->type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        }
        if (c.written) {
            EXPECT_NE(readFile(newMap), earlier);
            EXPECT_EQ(field(IDC_STATUS), "Finished writing new BSP file.");
        } else {
            EXPECT_EQ(readFile(newMap), earlier);
            EXPECT_EQ(field(IDC_STATUS), app::insertDeclinedText(entities, newMap));
        }
        // An answer that no box took up would otherwise be given to a box of the next case.
        m_desktop.boxAnswers.clear();
    }
}

TEST_F(WorkSafetyTest, VerifyAndInsertOfAFileThatCannotBeReadSayWhyInTheStatusLine) {
    const std::string missing = m_dir.file("gone.txt");
    browseEntities(missing);
    const std::string why =
        "Could not read the entities file [" + missing + "]: No such file or directory.";
    for (const int button : {IDC_VERIFY, IDC_INSERT_ENTITIES}) {
        SCOPED_TRACE(button);
        m_desktop.boxes.clear();
        click(button);
        EXPECT_EQ(field(IDC_STATUS), why);
        EXPECT_TRUE(m_desktop.boxes.empty());
    }
    // dm2.bsp is the name Insert writes to for dm.bsp, so its absence shows that no map was
    // written.
    EXPECT_FALSE(fileExists(m_dir.file("dm2.bsp")));
}

// Every export the user did not ask for leaves an entities.txt edited since the window wrote
// it, and says so with its full path.
TEST_F(WorkSafetyTest, AnEditedEntitiesTxtSurvivesEveryExportNobodyAskedFor) {
    // The actions work on this second file, so a change to entities.txt can only be an export
    // nobody asked for.
    const std::string other = m_dir.file("other.txt");
    const std::string edited = kGoodText + std::string("{\r\n\"classname\" \"light\"\r\n}\r\n");
    const std::string kept = app::exportKeptText(exported());
    // The lambdas capture the test's locals by reference, which holds because they run inside this
    // test.
    const struct {
        const char* name;
        std::function<void()> act;
        bool saysKept;  // the undo's own text comes after the census's
    } actions[] = {
        {"the command line",
         [&] {
             m_window.m_strStartBsp = m_map;
             m_window.m_strStartEntities = other;
             m_window.OpenStartFiles();
         },
         true},
        {"Browse", [&] { browseEntities(other); }, true},
        {"a drop", [&] { EXPECT_TRUE(drop(*m_window.GetSafeHwnd(), {other})); }, true},
        {"Refresh", [&] { click(IDC_REFRESH); }, true},
        {"Verify Entities", [&] { click(IDC_VERIFY_ENTITIES); }, true},
        {"Ctrl+Z after a purge",
         [&] {
             // The purge needs an entity to remove, so the browsed file gets the text with a light
             // in it. Undo must then bring other.txt back to exactly that text, while entities.txt
             // keeps the edit.
             writeFile(other, edited);
             browseEntities(other);
             writeFile(exported(), edited);
             combo()->setEditText("light");
             click(IDC_PURGE);
             m_window.OnUndo();
             EXPECT_EQ(readFile(other), edited);
         },
         false},
    };
    for (const auto& [name, act, saysKept] : actions) {
        SCOPED_TRACE(name);
        writeFile(other, kGoodText);
        // With no entities.txt there, Extract has nothing to ask about. If the last pass's edited
        // text stayed, the question's default No would stop the export, and this pass would not
        // start from a file the window wrote.
        std::remove(exported().c_str());
        click(IDC_EXTRACT_ENTITIES);  // the window's own export: replaced quietly later
        // Either no box has been answered or the last answer was OK, so the export did not end at
        // a declined question.
        ASSERT_TRUE(m_desktop.boxAnswersGiven.empty() || m_desktop.boxAnswersGiven.back() == IDOK);
        // Changes the file behind the window's back: from here on it differs from what the window
        // wrote.
        writeFile(exported(), edited);
        act();
        EXPECT_EQ(readFile(exported()), edited);
        if (saysKept) {
            EXPECT_EQ(field(IDC_STATUS), kept);
        }
    }
}

TEST_F(WorkSafetyTest, AnExportThisWindowWroteIsReplacedQuietlyEvenInALaterRun) {
    click(IDC_EXTRACT_ENTITIES);
    const std::string first = readFile(exported());
    // The map gets another entity text under the same name, so a replaced export can be told from
    // the first one.
    writeSampleMap(m_map, 59, "{\n\"classname\" \"worldspawn\"\n}\n");
    // Another run of the program: the stamp of what it wrote is kept.
    m_window.DestroyWindow();
    // A second dialog object shares no members with the first, so what it knows of the earlier
    // export must have been kept outside the window.
    app::CBspEditorDlg later;
    ASSERT_TRUE(later.Create());
    later.ChooseBspFile(m_map);
    later.OnRefresh();
    // The map holds line feeds alone and the export has CR LF, so the expected text is converted
    // first.
    EXPECT_EQ(readFile(exported()), withCrLf("{\n\"classname\" \"worldspawn\"\n}\n"));
    EXPECT_NE(readFile(exported()), first);
    later.DestroyWindow();
    // Puts the fixture's window back before the base tear-down runs.
    ASSERT_TRUE(m_window.Create());
}

TEST_F(WorkSafetyTest, ExtractAsksBeforeReplacingAnEditedEntitiesTxt) {
    const std::string edited = kGoodText;
    writeFile(exported(), edited);  // not written by this window
    m_desktop.boxes.clear();
    click(IDC_EXTRACT_ENTITIES);  // the default: No
    ASSERT_EQ(m_desktop.boxes.size(), 1u);
    EXPECT_EQ(m_desktop.boxes[0].text, app::extractQuestion(exported()));
    EXPECT_EQ(m_desktop.boxes[0].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(readFile(exported()), edited);
    EXPECT_EQ(field(IDC_STATUS), app::extractDeclinedText(exported()));
    // A declined extract must not open the old file in a viewer either.
    EXPECT_TRUE(m_desktop.shellRequests.empty());

    // Queued before the click, since the box is answered while the click is being handled.
    m_desktop.answerBox(IDYES);
    click(IDC_EXTRACT_ENTITIES);
    EXPECT_EQ(readFile(exported()), withCrLf(sampleEntityLump()));
    // Now the window's own: the next Extract asks nothing.
    m_desktop.boxes.clear();
    click(IDC_EXTRACT_ENTITIES);
    EXPECT_TRUE(m_desktop.boxes.empty());
}

TEST_F(WorkSafetyTest, AMissingMapAndAFailedOpenerAreNamedWithTheirReason) {
    const std::string missing = m_dir.file("missing.bsp");
    browseBsp(missing);
    const std::string text = "This is not a BSP file. [" + missing + ": No such file or directory]";
    // The box and the status line carry the same text, with the path and the system's reason in
    // it.
    EXPECT_EQ(m_desktop.boxes.back().text, text);
    EXPECT_EQ(field(IDC_STATUS), text);

    const std::string entities = m_dir.file("ents.txt");
    writeFile(entities, kGoodText);
    browseEntities(entities);
    m_desktop.shellRequests.clear();
    click(IDC_VIEW_ENTITIES);
    ASSERT_EQ(m_desktop.shellRequests.size(), 1u);
    // Checked before the call below, because calling an empty std::function throws.
    ASSERT_TRUE(m_desktop.shellRequests[0].onFailure);
    // The desktop here only records the request, so the test plays the failing opener by calling
    // the handler itself.
    m_desktop.shellRequests[0].onFailure("xdg-open found no program for this kind of file");
    EXPECT_EQ(field(IDC_STATUS),
              app::openerFailedText(entities, "xdg-open found no program for this kind of file"));
    // Once the window has gone, a late failure has nowhere to go and is dropped.
    const auto late = m_desktop.shellRequests[0].onFailure;
    // The handler was copied out first, so it can be called after the window is destroyed. The
    // check is simply that the call returns without touching the gone window.
    m_window.DestroyWindow();
    late("late");
    ASSERT_TRUE(m_window.Create());
}

}  // namespace
}  // namespace vantor::test
