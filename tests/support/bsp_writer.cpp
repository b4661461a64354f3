/*
 * Assembles a map file in memory from lumps, directory overrides and a tail. The setters only
 * record their input and return the writer for chaining; offsets are worked out when directory()
 * or bytes() runs. Both apply the same padding rule separately, so a change to one must be made in
 * the other.
 */
#include "tests/support/bsp_writer.h"

#include "tests/support/temp_dir.h"

namespace vantor::test {

TestBspWriter::TestBspWriter(std::int32_t version, int numLumps, std::string ident)
    : TestBspWriter(version, vantorLayout(numLumps, 0), std::move(ident)) {}

TestBspWriter::TestBspWriter(std::int32_t version, const bsp::BspLayout& layout, std::string ident)
    : m_version(version),
      m_layout(layout),
      m_ident(std::move(ident)),
      m_lumps(layout.entryCount()) {
    // Exactly four bytes, cut or zero-filled, so that the version lands at offset 4.
    m_ident.resize(4, '\0');
}

TestBspWriter& TestBspWriter::lump(int index, std::string data) {
    // An index outside the directory throws here, whereas entry() accepts it and directory()
    // throws later.
    m_lumps.at(static_cast<std::size_t>(index)) = std::move(data);
    return *this;
}

TestBspWriter& TestBspWriter::entry(int index, std::int32_t length, std::int32_t offset) {
    m_overrides[index] = bsp::BspLump{length, offset};
    return *this;
}

TestBspWriter& TestBspWriter::trailing(std::string bytes) {
    m_trailing = std::move(bytes);
    return *this;
}

TestBspWriter& TestBspWriter::truncateTo(std::size_t size) {
    m_truncate = size;
    return *this;
}

std::vector<bsp::BspLump> TestBspWriter::directory() const {
    std::vector<bsp::BspLump> entries;
    std::int64_t pos = m_layout.directoryEnd();
    for (const auto& data : m_lumps) {
        entries.push_back({static_cast<std::int32_t>(data.size()), static_cast<std::int32_t>(pos)});
        pos += static_cast<std::int64_t>(data.size());
        // Rounds up to a multiple of 4: a 5-byte lump at 40 ends at 45, so the next starts at 48.
        pos = (pos + 3) / 4 * 4;
    }
    // Applied after all offsets are set, so a false entry neither shifts its neighbours nor moves
    // any lump data.
    for (const auto& [index, entry] : m_overrides) {
        entries.at(static_cast<std::size_t>(index)) = entry;
    }
    return entries;
}

std::string TestBspWriter::bytes() const {
    std::string out = headerBytes(m_version, m_ident);
    out.resize(static_cast<std::size_t>(m_layout.headerSize), '\0');
    for (const auto& entry : directory()) {
        unsigned char raw[8];
        m_layout.entryToBytes(entry, raw);
        out.append(reinterpret_cast<const char*>(raw), 8);
    }
    for (const auto& data : m_lumps) {
        out += data;
        out.resize((out.size() + 3) / 4 * 4, '\0');
    }
    out += m_trailing;
    // Cutting comes last, so it can reach back through the tail into lumps, directory or header; a
    // size beyond the end adds nothing.
    if (m_truncate < out.size()) {
        out.resize(m_truncate);
    }
    return out;
}

void TestBspWriter::writeTo(const std::string& path) const {
    writeFile(path, bytes());
}

std::string headerBytes(std::int32_t version, const std::string& ident) {
    std::string out = ident;
    out.resize(4, '\0');
    unsigned char raw[4];
    bsp::writeInt32(raw, version);
    out.append(reinterpret_cast<const char*>(raw), 4);
    return out;
}

bsp::BspLump entryOf(const std::string& mapBytes, int index, const bsp::BspLayout& layout) {
    const auto at = static_cast<std::size_t>(layout.headerSize + 8 * index);
    // With an 8-byte header, entry 2 starts at 24 and needs 32 bytes; a shorter map gives a
    // default entry.
    if (mapBytes.size() < at + 8) {
        return {};
    }
    return layout.entryFromBytes(reinterpret_cast<const unsigned char*>(mapBytes.data() + at));
}

bsp::BspLayout vantorLayout(std::int32_t numLumps, std::int32_t entityLumpIndex) {
    bsp::BspLayout layout;
    layout.numLumps = numLumps;
    layout.entityLumpIndex = entityLumpIndex;
    return layout;
}

}  // namespace vantor::test
