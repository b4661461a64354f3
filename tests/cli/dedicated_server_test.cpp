// The real engine loads what the tool writes: Debian's dedicated server of the free game starts
// on each rebuilt map of openarena-oacmp1, from a home folder and on a port of its own.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <regex>
#include <sstream>

#include "tests/cli/command_run.h"
#include "tests/cli/real_maps.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::readFile;
using test::writeFile;

namespace {

const char* const kServer = "/usr/games/openarena-server";

// A UDP port nobody holds now; the server moves on to the next ones itself if it is taken.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t size = sizeof address;
    int port = 27990;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

// Starts the server on maps/NAME.bsp under home, reads its console until the game has loaded the
// map or the server has shut it down (or stopped, or 30 seconds passed), then ends it by its
// process id. With bots, the bots' navigation file is loaded with the map and one bot is added:
// the console is read until it entered the game or the navigation file was refused.
std::string serverConsole(const std::string& home, const std::string& name, bool bots = false) {
    int out[2];
    if (::pipe(out) != 0) {
        return "pipe failed";
    }
    const std::string port = std::to_string(freePort());
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        std::vector<const char*> argv = {kServer,     "+set",      "fs_homepath", home.c_str(),
                                         "+set",      "net_port",  port.c_str(),  "+set",
                                         "dedicated", "1",         "+set",        "sv_pure",
                                         "0",         "+set",      "bot_enable",  bots ? "1" : "0",
                                         "+map",      name.c_str()};
        if (bots) {
            argv.insert(argv.end(), {"+addbot", "sarge"});
        }
        argv.push_back(nullptr);
        ::execv(kServer, const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string console;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The game prints its count of items, then a rule, once the map's entities are spawned; a
    // map it cannot load shuts the server down, which then waits for another map.
    const auto loaded = [&] {
        const std::size_t items = console.find("items registered\n");
        if (console.find("Server Shutdown") != std::string::npos) {
            return true;
        }
        if (bots) {
            return console.find("entered the game") != std::string::npos ||
                   console.find("out of date") != std::string::npos;
        }
        return items != std::string::npos && console.find("-----\n", items) != std::string::npos;
    };
    while (!loaded() && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{out[0], POLLIN, 0};
        if (::poll(&ready, 1, 200) <= 0) {
            continue;
        }
        char block[4096];
        const ssize_t got = ::read(out[0], block, sizeof block);
        if (got <= 0) {
            break;  // it stopped
        }
        console.append(block, static_cast<std::size_t>(got));
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    return console;
}

// The console's lines that report a fault.
std::string errorLines(const std::string& console) {
    static const std::regex fault("error|fatal|\\^1", std::regex::icase);
    std::istringstream lines(console);
    std::string line;
    std::string faults;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, fault)) {
            faults += line + "\n";
        }
    }
    return faults;
}

int itemsRegistered(const std::string& console) {
    static const std::regex items("\\n(\\d+) items registered\\n");
    std::smatch match;
    return std::regex_search(console, match, items) ? std::stoi(match[1]) : -1;
}

class DedicatedServerTest : public test::ProcessStateTest {
protected:
    void SetUp() override {
        ProcessStateTest::SetUp();
        if (::access(kServer, X_OK) != 0) {
            GTEST_SKIP() << "The dedicated server is not installed (no " << kServer
                         << "; the packages openarena-server and ioquake3-server install it)";
        }
        ::mkdir("maps", 0755);
        m_names = test::unpackRealMaps(m_dir.file("maps"), m_why);
        if (m_names.empty()) {
            GTEST_SKIP() << "Real maps are not available: " << m_why;
        }
    }
    test::CommandRun run(const cli::Arguments& args) { return test::runTool(args); }

    // A home folder of its own for the server, holding one map under a name no archive has.
    std::string homeWith(const std::string& mapFile, const std::string& name) {
        const std::string home = m_dir.file("home-" + name);
        ::mkdir(home.c_str(), 0755);
        ::mkdir((home + "/baseoa").c_str(), 0755);
        ::mkdir((home + "/baseoa/maps").c_str(), 0755);
        writeFile(home + "/baseoa/maps/" + name + ".bsp", readFile(mapFile));
        return home;
    }

    std::vector<std::string> m_names;
    std::string m_why;
};

}  // namespace

TEST_F(DedicatedServerTest, LoadsEveryRebuiltMapAndShowsThatAPurgeOfWeaponsTookEffect) {
    writeFile("weapons.cfg", "filter:\n{\n\"classname\" \"/^weapon_/\"\n}\n");
    struct Load {
        std::string name;
        std::future<std::string> unchanged;
        std::future<std::string> withoutWeapons;
    };
    std::vector<Load> loads;
    for (const std::string& name : m_names) {
        const std::string map = "maps/" + name + ".bsp";
        ASSERT_EQ(run({"export", map, "-o", name + ".txt"}).status, 0) << name;
        ASSERT_EQ(run({"rebuild", map, name + ".txt", name + ".rebuilt.bsp"}).status, 0) << name;
        ASSERT_EQ(run({"apply", "weapons.cfg", map, "-o", name + ".noweapons.bsp"}).status, 0)
            << name;
        const std::string unchangedHome = homeWith(name + ".rebuilt.bsp", "vantor_" + name);
        const std::string purgedHome = homeWith(name + ".noweapons.bsp", "vantor_nw_" + name);
        loads.push_back(
            {name,
             std::async(std::launch::async, serverConsole, unchangedHome, "vantor_" + name, false),
             std::async(std::launch::async, serverConsole, purgedHome, "vantor_nw_" + name,
                        false)});
    }
    for (Load& load : loads) {
        SCOPED_TRACE(load.name);
        const std::string unchanged = load.unchanged.get();
        const std::string withoutWeapons = load.withoutWeapons.get();
        EXPECT_EQ(errorLines(unchanged), "") << unchanged;
        EXPECT_EQ(errorLines(withoutWeapons), "") << withoutWeapons;
        // Each kind of weapon the map held was an item kind the game registered.
        const int before = itemsRegistered(unchanged);
        const int after = itemsRegistered(withoutWeapons);
        EXPECT_GT(before, 0) << unchanged;
        EXPECT_GT(after, 0) << withoutWeapons;
        EXPECT_LT(after, before);
    }
}

TEST_F(DedicatedServerTest, ATextThatBreaksTheGrammarNeverReachesAMapWithoutForce) {
    const std::string map = "maps/" + m_names.front() + ".bsp";
    ASSERT_EQ(run({"export", map, "-o", "e.txt"}).status, 0);
    std::string text = readFile("e.txt");
    text.insert(text.find("}\r\n") + 3, "\"classname\" \"stray\"\r\n");  // a pair outside
    writeFile("e.txt", text);
    const test::CommandRun refused = run({"rebuild", map, "e.txt", "broken.bsp"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(test::fileExists("broken.bsp"));
    writeFile("stray.cfg", "add:\n{\n\"classname\" \"info_null\"\n}\n");
    const test::CommandRun applied = run({"apply", "stray.cfg", "e.txt", "-o", "applied.txt"});
    EXPECT_NE(applied.status, 0);
    EXPECT_FALSE(test::fileExists("applied.txt"));
    // With --force the map is written, and the server says what it makes of it.
    ASSERT_EQ(run({"rebuild", map, "e.txt", "forced.bsp", "--force"}).status, 0);
    const std::string console =
        serverConsole(homeWith("forced.bsp", "vantor_forced"), "vantor_forced");
    EXPECT_NE(errorLines(console), "") << console;
}

TEST_F(DedicatedServerTest,
       BotsPlayOnEveryMapEditedInsideItsArchiveAndAMapWithoutItsNavigationIsOutOfDate) {
    const char* const pack = "/usr/share/games/openarena/baseoa/z_oacmp-volume1-v3.pk3";
    writeFile("mark.cfg", "add:\n{\n\"classname\" \"info_null\"\n\"targetname\" \"vantor\"\n}\n");
    // Under a name that sorts after the pack's, in the home folder, which the server searches
    // first: its maps are the ones loaded.
    const auto homeWithPack = [&](const std::string& home) {
        ::mkdir(home.c_str(), 0755);
        ::mkdir((home + "/baseoa").c_str(), 0755);
        writeFile(home + "/baseoa/zzz-vantor.pk3", readFile(pack));
        return home + "/baseoa/zzz-vantor.pk3";
    };
    const std::string edited = homeWithPack(m_dir.file("home-edited"));
    const test::CommandRun applied = run({"apply", "mark.cfg", edited, "--in-place"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    const std::string stale = homeWithPack(m_dir.file("home-stale"));
    ASSERT_EQ(
        run({"apply", "mark.cfg", stale + ":maps/oacmpdm1.bsp", "--in-place", "--no-aas"}).status,
        0);

    std::vector<std::pair<std::string, std::future<std::string>>> loads;
    for (const std::string& name : m_names) {
        loads.emplace_back(name, std::async(std::launch::async, serverConsole,
                                            m_dir.file("home-edited"), name, true));
    }
    for (auto& [name, load] : loads) {
        SCOPED_TRACE(name);
        const std::string console = load.get();
        EXPECT_EQ(errorLines(console), "") << console;
        EXPECT_NE(console.find("entered the game"), std::string::npos) << console;
    }
    const std::string console = serverConsole(m_dir.file("home-stale"), "oacmpdm1", true);
    EXPECT_NE(console.find("aas file maps/oacmpdm1.aas is out of date"), std::string::npos)
        << console;
}
