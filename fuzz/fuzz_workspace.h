#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantor::fuzz {

// A private folder for one fuzzing process, made once and reused by every input; each input's
// files are written into it and named by full path, so nothing outside it is ever written. The
// working directory stays libFuzzer's, which reads and writes the corpus relative to it.
class FuzzWorkspace {
public:
    static FuzzWorkspace& instance();

    std::string file(const std::string& name) const { return m_path + "/" + name; }
    void writeFile(const std::string& name, const std::uint8_t* data, std::size_t size) const;
    void writeFile(const std::string& name, const std::string& bytes) const;
    std::string readFile(const std::string& name) const;
    // Removes every file the last input left.
    void clear() const;

private:
    FuzzWorkspace();
    ~FuzzWorkspace();
    std::string m_path;
};

}  // namespace vantor::fuzz
