#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bsp/bsp_layout.h"

namespace vantor::test {

// Builds map files for tests. By default the lumps lie in directory order right after the
// directory, each followed by zero bytes up to a multiple of 4: the layout the rebuild keeps.
class TestBspWriter {
public:
    // A map of the Vantor layout: an 8-byte header, entries of length then offset.
    TestBspWriter(std::int32_t version, int numLumps, std::string ident = "VBSP");
    // A map of any layout; a header longer than 8 bytes holds zeros after the version.
    TestBspWriter(std::int32_t version, const bsp::BspLayout& layout, std::string ident);

    TestBspWriter& lump(int index, std::string data);
    // Replaces the directory entry that the layout gives a lump, for malformed fixtures.
    TestBspWriter& entry(int index, std::int32_t length, std::int32_t offset);
    // Bytes after the last lump.
    TestBspWriter& trailing(std::string bytes);
    // Writes only the first size bytes of the file.
    TestBspWriter& truncateTo(std::size_t size);

    std::string bytes() const;
    std::vector<bsp::BspLump> directory() const;
    void writeTo(const std::string& path) const;

private:
    std::int32_t m_version;
    bsp::BspLayout m_layout;
    std::string m_ident;
    std::vector<std::string> m_lumps;
    std::map<int, bsp::BspLump> m_overrides;
    std::string m_trailing;
    std::size_t m_truncate = std::string::npos;
};

// The layout of the Vantor rows, or of a directory of another size in the same form.
bsp::BspLayout vantorLayout(std::int32_t numLumps = 33, std::int32_t entityLumpIndex = 29);

// A map header of just 8 bytes with this version.
std::string headerBytes(std::int32_t version, const std::string& ident = "VBSP");

// The directory entry i of a map file's bytes, by default of the Vantor layout.
bsp::BspLump entryOf(const std::string& mapBytes, int index,
                     const bsp::BspLayout& layout = vantorLayout());

}  // namespace vantor::test
