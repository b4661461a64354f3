/*
 * Keeps one temporary folder for the process, through which fuzz targets hand input bytes to code
 * that works on file paths and read back what it wrote. The first call of instance() makes the
 * folder and later calls return the same object. The destructor empties the folder first, because
 * rmdir removes only an empty one.
 */
#include "fuzz/fuzz_workspace.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace vantor::fuzz {

FuzzWorkspace& FuzzWorkspace::instance() {
    static FuzzWorkspace workspace;
    return workspace;
}

FuzzWorkspace::FuzzWorkspace() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantor-fuzz-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a writable,
    // zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        std::perror("vantor-fuzz: cannot make a working folder");
        std::abort();
    }
    m_path = name.data();
}

// The folder goes when the process ends normally.
FuzzWorkspace::~FuzzWorkspace() {
    clear();
    ::rmdir(m_path.c_str());
}

void FuzzWorkspace::writeFile(const std::string& name, const std::uint8_t* data,
                              std::size_t size) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void FuzzWorkspace::writeFile(const std::string& name, const std::string& bytes) const {
    writeFile(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string FuzzWorkspace::readFile(const std::string& name) const {
    // A file that cannot be opened reads as the empty string, just like an empty file.
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void FuzzWorkspace::clear() const {
    if (DIR* dir = ::opendir(m_path.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                ::unlink(file(name).c_str());
            }
        }
        ::closedir(dir);
    }
}

}  // namespace vantor::fuzz
