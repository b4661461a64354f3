// The window's desktop habits: files from the command line and from drops, taken as the Browse
// dialogs take them, and a status text when no program opens a file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/editor_command_line.h"
#include "app/window_texts.h"
#include "res/resource.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/sample_map.h"

namespace vantor::test {
namespace {

using namespace vantor::platform;
using Box = ScriptedDesktop::ShownBox;

// Two entities with different classnames, a light and a func_door, so a window that has read this
// text lists two classname rows.
const char* const kLightAndDoor =
    "{\r\n\"classname\" \"light\"\r\n}\r\n{\r\n\"classname\" \"func_door\"\r\n}\r\n";

// The order fixes which element of Sight::enabled belongs to which control.
constexpr int kControls[] = {
    IDC_EXTRACT_ENTITIES, IDC_VERIFY_ENTITIES, IDC_VIEW_ENTITIES, IDC_VERIFY,
    IDC_INSERT_ENTITIES,  IDC_CLASSNAMES,      IDC_PURGE};

// What the user sees of the window: its fields, which controls are enabled, the classname rows
// and the boxes shown since the last look.
struct Sight {
    // In the order sight() reads them: map, new map, entities file, status line. The status line
    // has to stay last, because the test of refused drops puts the text it expects into
    // fields.back().
    std::vector<std::string> fields;
    std::vector<bool> enabled;
    // One string a row, the classname and its count with a space between, such as "light 1".
    std::vector<std::string> rows;
    std::vector<Box> boxes;
    bool operator==(const Sight&) const = default;
};

// GoogleTest prints a Sight through this when a comparison fails. The enabled flags are left out
// and the boxes only counted, so two printouts that look alike point to a difference in a flag or
// inside a box.
std::ostream& operator<<(std::ostream& out, const Sight& sight) {
    for (const std::string& field : sight.fields) {
        out << "[" << field << "] ";
    }
    for (const std::string& row : sight.rows) {
        out << row << "; ";
    }
    return out << sight.boxes.size() << " boxes";
}

class DesktopHabitsTest : public MainWindowTest {
protected:
    // Looking has a side effect: the boxes move out of m_desktop into the result, which leaves the
    // list empty for the next look. A test that checks m_desktop.boxes itself has to do so before
    // it calls this.
    Sight sight(app::CBspEditorDlg& window) {
        Sight seen;
        for (const int id : {IDC_BSP_PATH, IDC_NEW_BSP_PATH, IDC_ENTITIES_PATH, IDC_STATUS}) {
            // The cast's result is used at once, so the four ids must belong to line edits.
            seen.fields.push_back(
                qobject_cast<QLineEdit*>(window.GetDlgItem(id))->text().toStdString());
        }
        for (const int id : kControls) {
            seen.enabled.push_back(window.GetDlgItem(id)->isEnabled());
        }
        for (int row = 0; row < window.m_comboClassnames->GetCount(); ++row) {
            std::string name;
            std::string count;
            window.m_comboClassnames->GetItemText(0, row, name);
            window.m_comboClassnames->GetItemText(1, row, count);
            seen.rows.push_back(name + " " + count);
        }
        seen.boxes = std::exchange(m_desktop.boxes, {});
        return seen;
    }
};

TEST(EditorCommandLineTest, TakesAMapThenAnEntitiesFileAndRefusesTheRest) {
    using Action = app::EditorCommandLine::Action;
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        const char* map;
        const char* entities;
        const char* edit = "";
    };
    // A "--" ends the options, so "-x.bsp" and "--help" after it are file names, as is a lone "-".
    // Without it "--help" wins even behind a map, and "--edit" takes the next word although it
    // starts with a dash.
    const Case cases[] = {
        {{}, Action::Run, "", ""},
        {{"dm.bsp"}, Action::Run, "dm.bsp", ""},
        {{"dm.bsp", "ents.txt"}, Action::Run, "dm.bsp", "ents.txt"},
        {{"", "ents.txt"}, Action::Run, "", "ents.txt"},
        {{"--", "-x.bsp", "--help"}, Action::Run, "-x.bsp", "--help"},
        {{"-"}, Action::Run, "-", ""},
        {{"dm.bsp", "--help"}, Action::Help, "", ""},
        {{"--version"}, Action::Version, "", ""},
        {{"-x"}, Action::UsageError, "", ""},
        {{"a.bsp", "b.txt", "c.txt"}, Action::UsageError, "", ""},
        {{"--edit", "dm.bsp"}, Action::Run, "", "", "dm.bsp"},
        {{"--edit", "-x.bsp"}, Action::Run, "", "", "-x.bsp"},
        {{"--edit"}, Action::UsageError, "", ""},
        {{"--edit", "a.bsp", "b.txt"}, Action::UsageError, "", "", "a.bsp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const app::EditorCommandLine line = app::parseEditorCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.map, c.map);
        EXPECT_EQ(line.entities, c.entities);
        // After a usage error the edit field may still hold the name read before the surplus file,
        // "a.bsp" in the last row, so it is left unchecked. Map and entities must be empty even
        // then.
        if (c.action != Action::UsageError) {
            EXPECT_EQ(line.edit, c.edit);
        }
        // An error text is there exactly when the action is UsageError.
        EXPECT_EQ(line.error.empty(), c.action != Action::UsageError);
    }
}

// The program itself, without a display: what its command line answers before any window.
TEST(EditorCommandLineTest, HelpAndUsageErrorsNeedNoDisplay) {
    struct Case {
        std::vector<const char*> arguments;
        int status;
        const char* out;  // the start of standard output
        const char* err;  // a part of standard error
    };
    // An empty out or err matches any output, since every text starts with and contains the empty
    // string. The rows for help and version therefore leave standard error open, and the refused
    // ones standard output.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: vantor-bsp-editor [MAP [ENTITIES]]\n", ""},
        {{"--version"}, 0, "vantor-bsp-editor 1.2r\n", ""},
        {{"a.bsp", "b.txt", "c.txt"}, 64, "", "vantor-bsp-editor: too many files"},
        {{"-x"}, 64, "", "unknown option \"-x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        std::array<int, 2> out{};
        std::array<int, 2> err{};
        ASSERT_EQ(::pipe(out.data()), 0);
        ASSERT_EQ(::pipe(err.data()), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must not return into GoogleTest: it either becomes the editor or leaves
        // through _exit. A program that cannot be started shows up as exit status 127, which no
        // row expects.
        if (child == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("QT_QPA_PLATFORM");
            std::vector<char*> argv{const_cast<char*>("vantor-bsp-editor")};
            for (const char* argument : c.arguments) {
                argv.push_back(const_cast<char*>(argument));
            }
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            ::execv(VANTOR_EDITOR_PROGRAM, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        // Reads until end of file, which a pipe reports only when no write end is open. That is
        // why the parent closes its own two write ends first; with them open the loop would wait
        // forever after the child has gone.
        const auto drain = [](int fd) {
            std::string text;
            std::array<char, 512> buffer{};
            ssize_t got = 0;
            while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
                text.append(buffer.data(), static_cast<std::size_t>(got));
            }
            ::close(fd);
            return text;
        };
        // Standard output is read to its end before standard error is looked at, so what the child
        // complains about has to fit into the pipe's buffer meanwhile.
        const std::string printed = drain(out[0]);
        const std::string complained = drain(err[0]);
        int status = 0;
        // Waiting comes after the reading, so a child with much to print is not left blocked on a
        // full pipe while the parent waits for its exit.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_TRUE(printed.starts_with(c.out)) << printed;
        EXPECT_NE(complained.find(c.err), std::string::npos) << complained;
    }
}

// Runs every case through two windows, one driven by its Browse handlers and one by its start
// fields, and demands the same Sight from both. The last row holds names of files that do not
// exist, so failures have to look alike too.
TEST_F(DesktopHabitsTest, FilesFromTheCommandLineAreTakenAsIfChosenInTheirBrowseDialogs) {
    writeSampleMap(m_dir.file("dm.bsp"));
    writeFile(m_dir.file("ents.txt"), kLightAndDoor);
    struct Case {
        const char* map;  // relative to the working folder; empty: none given
        const char* entities;
    };
    const Case cases[] = {
        {"dm.bsp", "ents.txt"},
        {"dm.bsp", ""},
        {"", "ents.txt"},
        {"missing.bsp", "missing.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " " + c.entities);
        app::CBspEditorDlg browsed;
        browsed.Create();
        if (*c.map != '\0') {
            // The answer is laid ready before the handler runs, because the scripted dialog
            // replies at once.
            m_desktop.answerFileDialog(m_dir.file(c.map));
            browsed.OnBrowseBsp();
        }
        if (*c.entities != '\0') {
            m_desktop.answerFileDialog(m_dir.file(c.entities));
            browsed.OnBrowseEntities();
        }
        // This look also clears the boxes of the browsed window; otherwise the check after the
        // second Create() would find them.
        const Sight expected = sight(browsed);

        app::CBspEditorDlg started;
        // The start fields get bare names while the dialogs answered with full paths, so equal
        // fields mean that the started window completed the names itself. They are set before
        // Create().
        started.m_strStartBsp = c.map;
        started.m_strStartEntities = c.entities;
        started.Create();
        EXPECT_TRUE(m_desktop.boxes.empty()) << "the files wait until the window is up";
        QApplication::processEvents();
        const Sight seen = sight(started);
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(std::all_of(seen.boxes.begin(), seen.boxes.end(),
                                [](const Box& box) { return box.owned; }));
    }
}

TEST_F(DesktopHabitsTest, AMapToEditFromTheCommandLineOpensInTheEditorWindow) {
    writeSampleMap(m_dir.file("dm.bsp"));
    // The fixture's window is already up, so it is taken down and created again with the start
    // field set.
    m_window.DestroyWindow();
    m_window.m_strStartEdit = "dm.bsp";
    ASSERT_TRUE(m_window.Create());
    QApplication::processEvents();
    // The start field held only "dm.bsp"; the viewer has to show the full path, with the export
    // written beside the map.
    EXPECT_EQ(app::g_entityViewDlg.m_strBspPath, m_dir.file("dm.bsp"));
    EXPECT_EQ(app::g_entityViewDlg.m_strEntitiesPath, m_dir.file("entities.txt"));
    EXPECT_TRUE(fileExists(m_dir.file("entities.txt")));
}

TEST_F(DesktopHabitsTest, ADroppedMapOrTextFileIsTakenAsIfChosenInItsBrowse) {
    writeSampleMap(m_dir.file("dm.bsp"));
    writeSampleMap(m_dir.file("OTHER.BSP"));
    writeFile(m_dir.file("ents.txt"), kLightAndDoor);
    writeFile(m_dir.file("door-entities"), kLightAndDoor);  // text, by its content alone
    QWidget& window = *m_window.GetSafeHwnd();

    ASSERT_TRUE(drop(window, {m_dir.file("dm.bsp")}));
    EXPECT_EQ(field(IDC_BSP_PATH), m_dir.file("dm.bsp"));
    EXPECT_EQ(field(IDC_NEW_BSP_PATH), m_dir.file("dm2.bsp"));
    EXPECT_EQ(m_desktop.boxes.back().text, "This is a Vantor Retail 1.1 BSP file.");
    EXPECT_TRUE(enabled(IDC_EXTRACT_ENTITIES));

    // Over any control, the editable fields too, the drop is the window's.
    ASSERT_TRUE(drop(*m_window.GetDlgItem(IDC_NEW_BSP_PATH), {m_dir.file("door-entities")}));
    // The text lands in the entities field although it was dropped on the field for the new map,
    // which keeps its "dm2.bsp".
    EXPECT_EQ(field(IDC_ENTITIES_PATH), m_dir.file("door-entities"));
    EXPECT_EQ(field(IDC_NEW_BSP_PATH), m_dir.file("dm2.bsp"));
    EXPECT_EQ(combo()->count(), 2);
    EXPECT_TRUE(enabled(IDC_PURGE));

    // Two files in one drop are sorted by kind and not by position: the text comes first here and
    // the map second. The suffix in capitals counts as a map as well.
    ASSERT_TRUE(drop(*combo()->lineEdit(), {m_dir.file("ents.txt"), m_dir.file("OTHER.BSP")}));
    EXPECT_EQ(field(IDC_BSP_PATH), m_dir.file("OTHER.BSP"));
    EXPECT_EQ(field(IDC_ENTITIES_PATH), m_dir.file("ents.txt"));
}

TEST_F(DesktopHabitsTest, ADropOfAnythingElseIsRefusedWithoutAChange) {
    writeSampleMap(m_dir.file("dm.bsp"));
    writeSampleMap(m_dir.file("second.bsp"));
    writeFile(m_dir.file("ents.txt"), kLightAndDoor);
    // The length is given because the bytes include zeros, at which a plain C string would end: 8
    // bytes of signature, 4 of length and 4 of chunk name make 16.
    writeFile(m_dir.file("picture.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // A folder with a map's suffix, so the suffix alone cannot get it accepted.
    ASSERT_EQ(::mkdir(m_dir.file("maps.bsp").c_str(), 0700), 0);
    const std::string notMapOrText =
        "] is neither a map (.bsp) nor a text file. Drop a map, an entities file, or one of each.";
    const struct {
        std::vector<std::string> files;
        std::string why;
    } drops[] = {
        {{m_dir.file("picture.png")}, "[" + m_dir.file("picture.png") + notMapOrText},
        {{m_dir.file("maps.bsp")}, "[" + m_dir.file("maps.bsp") + "] is not a file."},
        {{m_dir.file("dm.bsp"), m_dir.file("second.bsp")},
         "it holds more than one map; drop one of each at most."},
        {{m_dir.file("ents.txt"), m_dir.file("picture.png")},
         "[" + m_dir.file("picture.png") + notMapOrText},
    };
    // Taken once and carried through the cases with only its status text replaced, so a change
    // left behind by one refusal also fails the later ones. The look empties the box list too,
    // hence a refusal may show no box.
    Sight before = sight(m_window);
    for (const auto& [files, why] : drops) {
        SCOPED_TRACE(files.front());
        EXPECT_FALSE(drop(*m_window.GetSafeHwnd(), files));
        // Nothing changes but the status line, which says why.
        before.fields.back() = "The drop was refused: " + why;
        EXPECT_EQ(sight(m_window), before);
    }
}

TEST_F(DesktopHabitsTest, WhenNoProgramOpensAFileTheStatusLineSaysSoWithItsFullPath) {
    writeSampleMap(m_dir.file("dm.bsp"));
    writeFile(m_dir.file("ents.txt"), "{\r\nclassname light\r\n}\r\n");  // a faulty line
    browseBsp(m_dir.file("dm.bsp"));
    browseEntities(m_dir.file("ents.txt"));
    m_desktop.shellOpens = false;

    click(IDC_VIEW_ENTITIES);
    EXPECT_EQ(field(IDC_STATUS), app::noOpenerText(m_dir.file("ents.txt")));

    // Extract Entities: the export's own text first, then this one; the viewer still shows.
    click(IDC_EXTRACT_ENTITIES);
    EXPECT_EQ(field(IDC_STATUS), app::noOpenerText(m_dir.file("entities.txt")));
    ASSERT_NE(app::g_entityViewDlg.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(app::g_entityViewDlg.GetSafeHwnd()->isVisible());

    // Verify opens a faulty file after its boxes.
    m_window.SetStatus("");
    // The status line was emptied just before, so the text found after this click is Verify's own
    // and not left over from an earlier one.
    click(IDC_VERIFY);
    EXPECT_FALSE(m_desktop.boxes.empty());
    EXPECT_EQ(field(IDC_STATUS), app::noOpenerText(m_dir.file("ents.txt")));
    // One request from each of the three clicks: View, Extract and Verify still try to open their
    // file although the desktop refuses.
    EXPECT_EQ(m_desktop.shellRequests.size(), 3u);
}

}  // namespace
}  // namespace vantor::test
