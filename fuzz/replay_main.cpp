// Runs a fuzz target over every file of the corpus folders given on the command line, without
// libFuzzer, so that each test run replays the corpora.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Walks each argument down to its files and passes their bytes to the fuzz target in this same
// process, so an input that crashes the target ends the whole run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
void replay(const std::string& path, int& count) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "replay: %s does not exist\n", path.c_str());
        std::exit(2);
    }
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(path.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                // Without this test "." and ".." would send the recursion round for ever; it
                // leaves out hidden files as well.
                if (entry->d_name[0] != '.') {
                    names.push_back(path + "/" + entry->d_name);
                }
            }
            ::closedir(dir);
        }
        // The folder is already closed here, so a deep tree holds no directory handles open during
        // the descent.
        for (const auto& name : names) {
            replay(name, count);
        }
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string input = bytes.str();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    ++count;
}
}  // namespace

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        replay(argv[i], count);
    }
    std::printf("replayed %d inputs\n", count);
    // A run that replayed nothing fails, so a missing argument or an empty corpus does not pass as
    // success.
    return count > 0 ? 0 : 1;
}
