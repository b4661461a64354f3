#pragma once

#include <string>

#include <gtest/gtest.h>

namespace vantor::test {

// A fresh folder that is removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// The text as the program's text mode writes it: every LF as CR LF.
std::string withCrLf(const std::string& text);
// Names in a folder other than "." and "..", sorted.
std::vector<std::string> listFolder(const std::string& path);

// Resets the process-wide state every test may touch: the variant values and the working
// directory, which it points at a fresh folder for the test's working files.
class ProcessStateTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TempDir m_dir;

private:
    std::string m_savedCwd;
};

}  // namespace vantor::test
