#include "entities/census.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

#include "entities/entity_events.h"
#include "entities/entity_text_file.h"
#include "entities/name_table.h"
#include "entities/text_parts.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

namespace {

constexpr int kFormat = 15;
constexpr int kExtra = 0;

std::int64_t countOf(const std::string& text) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Counts in integers, in the order each classname is first met, and hands the rows over only
// when the whole file has been read: a read that fails part way changes no row. The names are
// lower-cased, so comparing them ignoring case is comparing them exactly.
class Tally {
public:
    void count(std::string_view classname) {
        const std::size_t index = m_names.intern(classname);
        if (index == NameTable::kNone) {
            return;
        }
        if (index == m_counts.size()) {
            m_counts.push_back(0);
        }
        ++m_counts[index];
    }

    std::size_t names() const { return m_names.size(); }
    std::size_t nameBytes() const { return m_names.bytes(); }
    // Makes room for names more names of bytes bytes in all.
    void reserve(std::size_t names, std::size_t bytes) {
        m_names.reserve(names, bytes);
        m_counts.reserve(m_counts.size() + names);
    }

    // Adds the counts of a tally of a later part of the text; its new names come after these.
    void add(const Tally& later) {
        // The names are hashed some ahead of their probes, whose slots are fetched meanwhile.
        constexpr std::size_t kAhead = 16;
        const std::size_t count = later.m_names.size();
        std::array<std::uint64_t, kAhead> hashes{};
        const auto fetch = [&](std::size_t i) {
            hashes[i % kAhead] = NameTable::hashOf(later.m_names.name(i));
            m_names.prefetch(hashes[i % kAhead]);
        };
        for (std::size_t i = 0; i < std::min(count, kAhead); ++i) {
            fetch(i);
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t index = m_names.intern(later.m_names.name(i), hashes[i % kAhead]);
            if (i + kAhead < count) {
                fetch(i + kAhead);
            }
            if (index == NameTable::kNone) {
                continue;
            }
            if (index == m_counts.size()) {
                m_counts.push_back(0);
            }
            m_counts[index] += later.m_counts[i];
        }
    }

    // Rows the caller left in place keep their place and add this count to theirs.
    void storeInto(ClassnameRows& rows) const {
        NameTable existing;
        std::vector<int> existingRows;
        std::string text;
        for (int row = 0; row < rows.GetCount(); ++row) {
            rows.GetItemText(0, row, text);
            if (existing.intern(lowerAscii(text)) == existingRows.size()) {
                existingRows.push_back(row);
            }
        }
        // A name and its count of some digits each.
        rows.expectRows(m_names.size(), m_names.bytes() + 4 * m_names.size());
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            const std::string_view name = m_names.name(i);
            if (const std::size_t found = existing.find(name); found != NameTable::kNone) {
                const int row = existingRows[found];
                rows.GetItemText(1, row, text);
                rows.SetItemText(std::to_string(countOf(text) + m_counts[i]), 1, row, kFormat,
                                 kExtra);
                continue;
            }
            const int row = rows.GetCount();
            rows.AddItem(std::string(name), 0, row, kFormat, kExtra);
            rows.AddItem(std::to_string(m_counts[i]), 1, row, kFormat, kExtra);
        }
    }

private:
    NameTable m_names;
    std::vector<std::int64_t> m_counts;  // by the name's number
};

class Counter {
public:
    Counter(Tally& tally, std::int64_t& openingLines)
        : m_tally(tally), m_openingLines(openingLines) {}

    bool line(const EntityLine& line) {
        using Kind = EntityLine::Kind;
        if (line.kind == Kind::OpenBrace || line.kind == Kind::CloseBrace) {
            m_openingLines += line.kind == Kind::OpenBrace;
            return true;
        }
        if (!line.text.empty() && line.text.front() == '{') {
            ++m_openingLines;
        }
        if (classnameKeyOf(line.text, line.marks()).exact) {
            assignClassnameOfLine(m_classname, line.text, line.scan);
            m_tally.count(m_classname);
        }
        return line.kind == Kind::Pair;
    }

private:
    Tally& m_tally;
    std::int64_t& m_openingLines;
    std::string m_classname;
};

}  // namespace

namespace {

struct CensusPart {
    Tally tally;
    std::int64_t openingLines = 0;
    bool stopped = false;  // at a line that fails, which ends the census
    std::int64_t lines = 0;
    fileio::IoError readError;
};

// The census keeps no state from line to line, so the text may be cut after any line; a part
// stops where its own reading stops, and one that is not the last ends at no zero byte of the
// text's end: an empty line there stops the census as it would in one reading.
CensusResult censusInParts(const fileio::InputFile& file, std::int64_t size, std::int64_t partsFrom,
                           ClassnameRows& rows) {
    const std::vector<std::int64_t> starts =
        partStarts(file, size, partsFrom, PartBoundary::AfterLine);
    std::vector<CensusPart> parts(starts.size() - 1);
    readParts(starts, [&](std::size_t i, std::int64_t begin, std::int64_t end) {
        CensusPart& part = parts[i];
        fileio::FileRangeSource source(file, begin, end);
        fileio::TextLineReader reader;
        reader.open(source);
        Counter counter(part.tally, part.openingLines);
        const TextEnd textEnd = readEntityLines(reader, counter);
        part.stopped = textEnd.stopped || (textEnd.atZero && i + 1 < parts.size());
        part.lines = textEnd.lines;
        part.readError = textEnd.readError;
    });
    CensusResult result;
    result.opened = true;
    // The first part's tally takes the others' in turn, each given back once it is added.
    Tally tally = std::move(parts[0].tally);
    // Room for every name of the parts it takes, made once: the names of a text of many
    // classnames would otherwise be moved each time the table doubles.
    std::size_t names = 0;
    std::size_t bytes = 0;
    for (std::size_t i = 1; i < parts.size() && !parts[i - 1].stopped; ++i) {
        names += parts[i].tally.names();
        bytes += parts[i].tally.nameBytes();
    }
    tally.reserve(names, bytes);
    std::int64_t linesBefore = 0;  // in the parts before this one
    for (std::size_t i = 0; i < parts.size(); ++i) {
        CensusPart& part = parts[i];
        result.openingLines += part.openingLines;
        if (part.readError.isSet()) {
            result.readError = part.readError;
            return result;
        }
        if (i > 0) {
            tally.add(part.tally);
            part.tally = Tally();
        }
        if (part.stopped) {
            result.stoppedAtLine = linesBefore + part.lines;
            break;
        }
        linesBefore += part.lines;
    }
    tally.storeInto(rows);
    return result;
}

}  // namespace

CensusResult CensusClassnames(const std::string& path, ClassnameRows& rows,
                              std::int64_t partsFrom) {
    return onEntityFile<CensusResult>(path, [&](fileio::FileSource& file) {
        if (file.size() >= partsFrom && file.file() != nullptr) {
            return censusInParts(*file.file(), file.size(), partsFrom, rows);
        }
        return CensusEntityText(file, rows);
    });
}

CensusResult CensusEntityText(fileio::ByteSource& source, ClassnameRows& rows) {
    fileio::TextLineReader reader;
    reader.open(source);
    CensusResult result;
    result.opened = true;
    Tally tally;
    Counter counter(tally, result.openingLines);
    const TextEnd end = readEntityLines(reader, counter);
    if (end.readError.isSet()) {
        result.readError = end.readError;
        return result;
    }
    result.stoppedAtLine = end.stopped ? end.lines : 0;
    tally.storeInto(rows);
    return result;
}

}  // namespace vantor::entities
