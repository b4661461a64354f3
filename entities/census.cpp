#include "entities/census.h"

#include <charconv>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "entities/entity_events.h"
#include "entities/entity_text_file.h"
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

// The census keeps no grammar state: every line is checked by itself, a classname line is
// counted whether or not it passes, and the first line that fails ends the census.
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

CensusResult CensusClassnames(const std::string& path, ClassnameRows& rows) {
    return onEntityFile<CensusResult>(
        path, [&](fileio::ByteSource& file) { return CensusEntityText(file, rows); });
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
    tally.storeInto(rows);
    return result;
}

}  // namespace vantor::entities
