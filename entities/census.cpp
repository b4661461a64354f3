#include "entities/census.h"

#include <charconv>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "entities/entity_lines.h"
#include "entities/entity_text_file.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

namespace {

constexpr int kFormat = 15;
constexpr int kExtra = 0;

bool failsLineChecks(std::string_view line, const LineScan& scan, std::int64_t& openingLines) {
    if (!line.empty() && line.front() == '{') {
        ++openingLines;
        return line.size() > 1;
    }
    if (!line.empty() && line.front() == '}') {
        return line.size() > 1;
    }
    return keyValueFault(line, scan) != KeyValueFault::None;
}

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
    void count(const std::string& classname) {
        const auto [entry, added] = m_counts.try_emplace(classname, 0);
        if (added) {
            m_order.push_back(&*entry);
        }
        ++entry->second;
    }

    // Rows the caller left in place keep their place and add this count to theirs.
    void storeInto(ClassnameRows& rows) const {
        std::unordered_map<std::string, int> existing;
        std::string text;
        for (int row = 0; row < rows.GetCount(); ++row) {
            rows.GetItemText(0, row, text);
            existing.emplace(lowerAscii(text), row);
        }
        for (const auto* counted : m_order) {
            if (const auto found = existing.find(counted->first); found != existing.end()) {
                rows.GetItemText(1, found->second, text);
                rows.SetItemText(std::to_string(countOf(text) + counted->second), 1, found->second,
                                 kFormat, kExtra);
                continue;
            }
            const int row = rows.GetCount();
            rows.AddItem(counted->first, 0, row, kFormat, kExtra);
            rows.AddItem(std::to_string(counted->second), 1, row, kFormat, kExtra);
        }
    }

private:
    // The counts by name, and the names in the order first met; a map's entries stay put.
    std::unordered_map<std::string, std::int64_t> m_counts;
    std::vector<const std::pair<const std::string, std::int64_t>*> m_order;
};

}  // namespace

namespace {

CensusResult countLines(fileio::TextLineReader& reader, CensusResult result, ClassnameRows& rows) {
    Tally tally;
    std::string classname;
    std::string_view piece;
    while (reader.next(piece)) {
        const std::string_view line = fileio::trimTrailingWhitespace(piece);
        // A lone brace, the commonest line after key/value lines, holds no quote to scan.
        const bool loneBrace = line.size() == 1 && (line[0] == '{' || line[0] == '}');
        const LineScan scan = loneBrace ? LineScan{} : scanLine(line, reader.marks());
        const bool failed = failsLineChecks(line, scan, result.openingLines);
        // The line that stops the census still has its classname counted.
        if (!loneBrace && classnameKeyOf(line, reader.marks()).exact) {
            assignClassnameOfLine(classname, line, scan);
            tally.count(classname);
        }
        if (failed) {
            break;
        }
    }
    if (reader.failed()) {
        result.readError = reader.error();
        return result;
    }
    tally.storeInto(rows);
    return result;
}

}  // namespace

CensusResult CensusClassnames(const std::string& path, ClassnameRows& rows) {
    return onEntityFile<CensusResult>(
        path, [&](fileio::ByteSource& file) { return CensusEntityText(file, rows); });
}

CensusResult CensusEntityText(fileio::ByteSource& source, ClassnameRows& rows) {
    fileio::TextLineReader reader;
    reader.open(source);
    CensusResult result;
    result.opened = true;
    return countLines(reader, result, rows);
}

}  // namespace vantor::entities
