/*
 * Gives tests a throwaway folder, small file helpers and a fixture that runs each test inside such
 * a folder. The folder is a member of the fixture, so it outlives TearDown(), which moves the
 * working directory out before the folder is removed.
 */
#include "tests/support/temp_dir.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "bsp/bsp_variants.h"

namespace vantor::test {

namespace {
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    // Read-only folders made by tests must be writable again to be emptied.
    ::chmod(path, 0700);
    // A nonzero result stops the walk, leaving the remaining entries in place.
    return ::remove(path);
}

// Runs before the deleting walk, which visits a folder after its contents: removeEntry's own chmod
// would come too late for them.
void makeWritable(const std::string& root) {
    ::nftw(
        root.c_str(),
        [](const char* path, const struct stat* st, int type, struct FTW*) {
            // Adds the owner's bits and keeps the others: 0555 becomes 0755.
            if (type == FTW_D || type == FTW_DNR) {
                ::chmod(path, (st->st_mode & 07777) | 0700);
            }
            return 0;
        },
        16, FTW_PHYS);
}
}  // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantor-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a mutable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        // Does not end the test; m_path stays empty, which tells the destructor there is nothing
        // to remove.
        ADD_FAILURE() << "cannot create a temporary folder";
        return;
    }
    m_path = name.data();
}

TempDir::~TempDir() {
    if (!m_path.empty()) {
        ::chmod(m_path.c_str(), 0700);
        makeWritable(m_path);
        ::nftw(m_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failure returns from this helper only; the calling test runs on.
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string withCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // A CR already before the LF is kept, so CR LF becomes CR CR LF.
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    // readdir promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

void ProcessStateTest::SetUp() {
    g_bspLayout = bsp::BspLayout{};
    g_numLumps = 0;
    g_entityLumpIndex = 0;
    char cwd[4096];
    // Saved before the chdir below, since TearDown() runs even when that assertion fails.
    m_savedCwd = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    ASSERT_EQ(::chdir(m_dir.path().c_str()), 0);
}

void ProcessStateTest::TearDown() {
    ::chdir(m_savedCwd.c_str());
    g_bspLayout = bsp::BspLayout{};
    g_numLumps = 0;
    g_entityLumpIndex = 0;
}

}  // namespace vantor::test
