#include "entities/census.h"

#include <charconv>
#include <string_view>
#include <unordered_map>

#include "entities/entity_lines.h"
#include "entities/entity_text_file.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

namespace {

constexpr int kFormat = 15;
constexpr int kExtra = 0;

bool failsLineChecks(std::string_view line, const LineScan& scan, std::int32_t& openingLines) {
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

// Finds a classname's row without walking the rows: the names are lower-cased, so comparing
// them ignoring case is comparing them exactly. Rows the caller left in place are indexed too.
class RowIndex {
public:
    explicit RowIndex(const ClassnameRows& rows) {
        std::string text;
        for (int row = 0; row < rows.GetCount(); ++row) {
            rows.GetItemText(0, row, text);
            m_rows.emplace(lowerAscii(text), row);
        }
    }

    void count(const std::string& classname, ClassnameRows& rows) {
        if (const auto found = m_rows.find(classname); found != m_rows.end()) {
            rows.GetItemText(1, found->second, m_countText);
            rows.SetItemText(std::to_string(countOf(m_countText) + 1), 1, found->second, kFormat,
                             kExtra);
            return;
        }
        const int row = rows.GetCount();
        rows.AddItem(classname, 0, row, kFormat, kExtra);
        rows.AddItem("1", 1, row, kFormat, kExtra);
        m_rows.emplace(classname, row);
    }

private:
    std::unordered_map<std::string, int> m_rows;
    std::string m_countText;
};

}  // namespace

CensusResult CensusClassnames(const std::string& path, ClassnameRows& rows) {
    CensusResult result;
    fileio::TextLineReader reader;
    if (!openEntityText(reader, path, result.readError)) {
        return result;
    }
    result.opened = true;
    RowIndex index(rows);
    std::string classname;
    std::string_view piece;
    while (reader.next(piece)) {
        const std::string_view line = fileio::trimTrailingWhitespace(piece);
        // A lone brace, the commonest line after key/value lines, holds no quote to scan.
        const bool loneBrace = line.size() == 1 && (line[0] == '{' || line[0] == '}');
        const LineScan scan = loneBrace ? LineScan{} : scanLine(line);
        const bool failed = failsLineChecks(line, scan, result.openingLines);
        // The line that stops the census still has its classname counted.
        if (scan.classnameKey) {
            assignClassnameOfLine(classname, line);
            index.count(classname, rows);
        }
        if (failed) {
            return result;
        }
    }
    if (reader.failed()) {
        result.readError = reader.error();
    }
    return result;
}

}  // namespace vantor::entities
