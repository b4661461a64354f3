/*
 * Drives the main window's entity file commands through their controls and checks the results a
 * user would meet: control states, the classname list, the status line, message boxes and bytes on
 * disk. The usual path is to write a file, browse to it, which enables controls and fills the
 * list, then click a command. The scripted desktop records dialogs, boxes and shell requests in
 * vectors that grow during a test, so tests read the last entry or clear them first. The last test
 * runs the editor as a separate process instead.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "app/working_files.h"
#include "res/resource.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/sample_map.h"

using namespace std::string_literals;

namespace vantor::test {
namespace {

using namespace vantor::platform;
using Box = ScriptedDesktop::ShownBox;

// Purge differs from the rest: it also needs an entity in the chosen file, so expecting the whole
// array enabled only works after browsing to a file that holds one.
constexpr int kEntitiesFileIds[] = {IDC_VIEW_ENTITIES, IDC_VERIFY, IDC_INSERT_ENTITIES,
                                    IDC_CLASSNAMES, IDC_PURGE};

// The census lists Info_Null in lower case, while the file checks expect its original case and the
// CR LF line ends.
const char* const kLightsAndNulls =
    "{\r\n\"classname\" \"light\"\r\n}\r\n{\r\n\"classname\" \"Info_Null\"\r\n}\r\n"
    "{\r\n\"classname\" \"light\"\r\n\"origin\" \"0 0 0\"\r\n}\r\n";

class EntityCommandsTest : public MainWindowTest {
protected:
    // Column 0 holds the classname and column 1 its count. The count stays text, so compare it
    // with "2", not 2.
    std::vector<std::pair<std::string, std::string>> rows() const {
        std::vector<std::pair<std::string, std::string>> result;
        for (int row = 0; row < m_window.m_comboClassnames->GetCount(); ++row) {
            std::string name;
            std::string count;
            m_window.m_comboClassnames->GetItemText(0, row, name);
            m_window.m_comboClassnames->GetItemText(1, row, count);
            result.emplace_back(name, count);
        }
        return result;
    }
};

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST_F(EntityCommandsTest, BrowsingAnEntityFileEnablesItsControlsAndCountsItsClassnames) {
    // Made relative to the working directory but used below through m_dir, so the test has to run
    // inside the temporary folder.
    ASSERT_EQ(::mkdir("work", 0700), 0);
    writeSampleMap(m_dir.file("dm.bsp"));
    browseBsp(m_dir.file("dm.bsp"));
    const std::string entities = m_dir.file("work/ents.txt");
    writeFile(entities, kLightsAndNulls);

    browseEntities(entities);

    const FileDialogRequest& request = m_desktop.fileRequests.back();
    EXPECT_EQ(request.defaultExtension, "*.TXT");
    EXPECT_EQ(request.filter, "Vantor Entity Files (*.TXT)|*.TXT|");
    EXPECT_EQ(request.flags, 6u);
    EXPECT_EQ(field(IDC_ENTITIES_PATH), entities);
    for (const int id : kEntitiesFileIds) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(enabled(id));
    }
    EXPECT_EQ(rows(), (Rows{{"light", "2"}, {"info_null", "1"}}));
    EXPECT_EQ(combo()->currentIndex(), -1);
    // The census exports first; its status is the export's.
    EXPECT_EQ(field(IDC_STATUS), "Exported entities to [entities.txt], size " +
                                     std::to_string(sampleEntityLump().size()) + ".");
    EXPECT_EQ(readFile(entities), kLightsAndNulls);
}

// One window goes through all cases, so their order matters: the first enables Purge and the
// second must switch it off again. The pair in none.txt has no braces around it and so makes no
// entity.
TEST_F(EntityCommandsTest, PurgeFollowsWhetherTheFileHoldsAnEntity) {
    struct Case {
        const char* name;
        const char* text;  // null: no such file
        bool purge;
    };
    const Case cases[] = {{"entities.ent", "{\n\"classname\" \"light\"\n}\n", true},
                          {"none.txt", "\"classname\" \"light\"\n", false},
                          {"empty.txt", "", false},
                          {"gone.txt", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text != nullptr) {
            writeFile(m_dir.file(c.name), c.text);
        }
        browseEntities(m_dir.file(c.name));
        EXPECT_EQ(enabled(IDC_PURGE), c.purge);
        for (const int id : {IDC_VIEW_ENTITIES, IDC_VERIFY, IDC_INSERT_ENTITIES, IDC_CLASSNAMES}) {
            EXPECT_TRUE(enabled(id));
        }
    }
}

// A census first exports the map to entities.txt. If the browsed path leads to that same file, the
// export would replace the text about to be counted, so it is skipped and counting goes on.
// Comparing path strings would miss both spellings here, one through "sub/.." and one through a
// symbolic link.
TEST_F(EntityCommandsTest, CensusNeverExportsOverTheFileItCounts) {
    writeSampleMap(m_dir.file("dm.bsp"));
    browseBsp(m_dir.file("dm.bsp"));
    writeFile(m_dir.file("entities.txt"), kLightsAndNulls);
    ASSERT_EQ(::mkdir("sub", 0700), 0);
    ASSERT_EQ(::symlink(m_dir.file("entities.txt").c_str(), m_dir.file("link.txt").c_str()), 0);
    for (const std::string& spelling :
         {m_dir.file("sub/../entities.txt"), m_dir.file("link.txt")}) {
        SCOPED_TRACE(spelling);
        browseEntities(spelling);
        EXPECT_EQ(readFile(m_dir.file("entities.txt")), kLightsAndNulls);
        EXPECT_EQ(field(IDC_STATUS), app::kCensusExportSkipped);
        EXPECT_EQ(rows(), (Rows{{"light", "2"}, {"info_null", "1"}}));
        EXPECT_TRUE(enabled(IDC_PURGE));
    }
}

TEST_F(EntityCommandsTest, RefreshBeforeAnyFileCountsNothingAndWritesNothing) {
    ASSERT_TRUE(enabled(IDC_REFRESH));
    click(IDC_REFRESH);
    EXPECT_EQ(field(IDC_STATUS), "Could not open BSP file for reading. [no BSP file was chosen]");
    EXPECT_FALSE(enabled(IDC_PURGE));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(listFolder(m_dir.path()).empty());
    EXPECT_TRUE(m_desktop.boxes.empty());
}

TEST_F(EntityCommandsTest, RefreshCountsTheFileAnewAndKeepsTheTypedClassname) {
    writeFile(m_dir.file("ents.txt"), "{\n\"classname\" \"light\"\n}\n");
    browseEntities(m_dir.file("ents.txt"));
    // The browse counted one light, so a list showing two can only come from reading the file
    // again.
    writeFile(m_dir.file("ents.txt"), kLightsAndNulls);
    // This name is not among those counted, so the typed text must survive the refill while the
    // index stays at -1.
    m_window.m_strClassname = "func_wall";
    click(IDC_REFRESH);
    EXPECT_EQ(rows(), (Rows{{"light", "2"}, {"info_null", "1"}}));
    EXPECT_EQ(combo()->currentIndex(), -1);
    EXPECT_EQ(combo()->currentText().toStdString(), "func_wall");
}

TEST_F(EntityCommandsTest, ViewEntitiesOpensTheChosenFileMinimised) {
    writeFile(m_dir.file("ents.txt"), kLightsAndNulls);
    browseEntities(m_dir.file("ents.txt"));
    click(IDC_VIEW_ENTITIES);
    ASSERT_EQ(m_desktop.shellRequests.size(), 1u);
    EXPECT_EQ(m_desktop.shellRequests[0].file, m_dir.file("ents.txt"));
    EXPECT_EQ(m_desktop.shellRequests[0].showCommand, SW_SHOWMINIMIZED);
}

TEST_F(EntityCommandsTest, VerifyShowsTheCountThenTheResultAndOpensAFaultyFile) {
    struct Case {
        const char* text;  // null: the file has gone
        std::vector<Box> boxes;
    };
    const std::string oneEntity = "There are 1 entities\nIf this is a MP map keep it below 1000\n";
    const Case cases[] = {
        {"{\n\"classname\" \"light\"\n}\n",
         {{oneEntity, "Entity info.", MB_ICONINFORMATION, true},
          {"Sanned 3 lines\n\nFile OK to insert.", "Verified Entities File", MB_ICONINFORMATION,
           true}}},
        {"{\n\"classname\" \"light\"\n}\n}\n",
         {{oneEntity, "Entity info.", MB_ICONINFORMATION, true},
          {"Error on line 4:\n\n}\n\nLine should be a single {", "Error in Entities File",
           MB_ICONEXCLAMATION, true}}},
        {nullptr, {}},
    };
    const std::string path = m_dir.file("ents.txt");
    writeFile(path, "");
    browseEntities(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        if (c.text != nullptr) {
            writeFile(path, c.text);
        } else {
            ASSERT_EQ(::unlink(path.c_str()), 0);
        }
        m_desktop.boxes.clear();
        m_desktop.shellRequests.clear();
        const std::string statusBefore = field(IDC_STATUS);
        click(IDC_VERIFY);
        EXPECT_EQ(m_desktop.boxes, c.boxes);
        // Worked out from the expected boxes, not the recorded ones: an exclamation icon on the
        // second box means the file should also be opened.
        const bool faulty = c.boxes.size() == 2 && c.boxes[1].type == MB_ICONEXCLAMATION;
        ASSERT_EQ(m_desktop.shellRequests.size(), faulty ? 1u : 0u);
        if (faulty) {
            EXPECT_EQ(m_desktop.shellRequests[0].file, path);
        }
        // A file that could not be read shows no box; the status line says why.
        EXPECT_EQ(field(IDC_STATUS), c.text != nullptr
                                         ? statusBefore
                                         : "Could not read the entities file [" + path +
                                               "]: No such file or directory.");
    }
}

TEST_F(EntityCommandsTest, PurgeRemovesTheSelectedClassnameAndZeroesItsCount) {
    const std::string path = m_dir.file("ents.txt");
    writeFile(path, kLightsAndNulls);
    browseEntities(path);
    combo()->setCurrentIndex(0);
    click(IDC_PURGE);
    EXPECT_EQ(m_desktop.boxes.back(),
              (Box{"Purged 2 entities of classname <light>\nThere are now 1 entities.",
                   "Purging entities", MB_ICONINFORMATION, true}));
    // The remaining entity keeps its bytes, and its classname keeps its capitals.
    EXPECT_EQ(readFile(path), "{\r\n\"classname\" \"Info_Null\"\r\n}\r\n");
    EXPECT_EQ(rows(), (Rows{{"light", "0"}, {"info_null", "1"}}));
    EXPECT_FALSE(fileExists(m_dir.file("new_entities.txt")));
}

TEST_F(EntityCommandsTest, APurgeThatCannotReplaceTheFileSaysSoAndChangesNothing) {
    const std::string path = m_dir.file("ents.txt");
    writeFile(path, kLightsAndNulls);
    browseEntities(path);
    combo()->setCurrentIndex(0);
    // No file may grow: the file opens for reading, its replacement cannot be written.
    const auto savedSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit drops to zero; the hard limit stays, so the soft one can be raised
    // again. With SIGXFSZ ignored, a write past the limit fails with an error and does not end the
    // test program.
    struct rlimit limit = saved;
    limit.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Only the click runs under the limit. Both settings are restored before the first assertion,
    // because an ASSERT that returned early would leave later tests unable to write files.
    click(IDC_PURGE);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedSignal);

    ASSERT_FALSE(m_desktop.boxes.empty());
    EXPECT_EQ(m_desktop.boxes.back().caption, "Purging entities");
    EXPECT_EQ(m_desktop.boxes.back().type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_NE(m_desktop.boxes.back().text.find("[" + path + "]"), std::string::npos)
        << m_desktop.boxes.back().text;
    EXPECT_EQ(readFile(path), kLightsAndNulls);
    EXPECT_EQ(rows(), (Rows{{"light", "2"}, {"info_null", "1"}}));
    EXPECT_EQ(listFolder(m_dir.path()), std::vector<std::string>{"ents.txt"});
}

TEST_F(EntityCommandsTest, APurgeOfAFileThatIsNotEntityTextSaysSoAndChangesNothing) {
    // The census stops at the zero byte with Purge enabled; the purge must not cut the file there.
    const std::string path = m_dir.file("joined.txt");
    // The s suffix keeps all four bytes of the literal. As a plain C string it would end at its
    // first zero byte, and the file would be ordinary entity text.
    const std::string map = kLightsAndNulls + "\0\0\0\n"s + kLightsAndNulls;
    writeFile(path, map);
    browseEntities(path);
    combo()->setEditText("light");
    click(IDC_PURGE);
    ASSERT_FALSE(m_desktop.boxes.empty());
    EXPECT_EQ(m_desktop.boxes.back().text,
              "The file [" + path +
                  "] is not entity text: it holds a zero byte before its last line. It is "
                  "unchanged; nothing was purged.");
    EXPECT_EQ(m_desktop.boxes.back().type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(readFile(path), map);
}

TEST(EditorProgramTest, WithoutADisplayItSaysSoAndEnds) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Standard error must reach the pipe before exec, and the variables go so that Qt finds
    // neither a display nor a platform that needs none. If exec fails, _exit skips the test
    // program's exit handlers, and 127 cannot pass for the expected 1.
    if (child == 0) {
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        ::execl(VANTOR_EDITOR_PROGRAM, "vantor-bsp-editor", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string message;
    std::array<char, 512> buffer{};
    ssize_t got = 0;
    // End of file comes only when every write end is closed, hence the parent closes its own
    // first. Reading before waitpid keeps the child from blocking on a full pipe.
    while ((got = ::read(pipeEnds[0], buffer.data(), buffer.size())) > 0) {
        message.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(message.find("no display"), std::string::npos) << message;
    EXPECT_NE(message.find("vantor-bsp "), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

}  // namespace
}  // namespace vantor::test
