#include <string_view>

#include "entities/entity_lines.h"
#include "entities/entity_text_file.h"
#include "entities/map_check.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

namespace {

enum class Place { Outside, Inside, Skipping };

// The key and the value of a line that passed the four checks: between its first two quotes and
// its last two (it has exactly four).
void splitPair(std::string_view line, const fileio::PieceMarks& marks, std::string_view& key,
               std::string_view& value) {
    std::size_t quotes[4] = {};
    int count = 0;
    marks.forEachQuote(line.size(), [&](std::size_t at) {
        if (count < 4) {
            quotes[count] = at;
        }
        ++count;
    });
    key = line.substr(quotes[0] + 1, quotes[1] - quotes[0] - 1);
    value = line.substr(quotes[2] + 1, quotes[3] - quotes[2] - 1);
}

}  // namespace

MapCheckResult checkEntityText(fileio::ByteSource& source, const EntityDefinitions* definitions,
                               const ProblemPolicy& policy) {
    fileio::TextLineReader reader;
    reader.open(source);
    MapCheck check(definitions, policy);
    Place place = Place::Outside;
    std::int64_t lineNumber = 0;
    std::int64_t strayLine = 0;  // the first line outside an entity that opens none
    bool anyClosed = false;
    std::string_view piece;
    while (reader.next(piece)) {
        const std::string_view line = fileio::trimTrailingWhitespace(piece);
        ++lineNumber;
        if (reader.pieceHadZero()) {
            // A last line that begins with a zero byte is the end an export leaves.
            if (reader.atEnd()) {
                if (piece.empty()) {
                    break;
                }
            } else {
                check.zeroByte(lineNumber);
            }
        }
        const bool opens = line == "{";
        switch (place) {
            case Place::Outside:
                if (!opens) {
                    strayLine = strayLine == 0 ? lineNumber : strayLine;
                    break;
                }
                if (strayLine != 0) {
                    check.grammarFault(strayLine, kNotASingleOpeningBrace);
                    strayLine = 0;
                }
                check.entityOpened(lineNumber);
                place = Place::Inside;
                break;
            case Place::Inside: {
                if (line == "}") {
                    check.entityClosed(lineNumber);
                    anyClosed = true;
                    place = Place::Outside;
                    break;
                }
                const LineScan scan = scanLine(line, reader.marks());
                if (const KeyValueFault fault = keyValueFault(line, scan);
                    fault != KeyValueFault::None) {
                    check.grammarFault(lineNumber, keyValueMessage(fault, scan));
                    place = Place::Skipping;
                    break;
                }
                std::string_view key;
                std::string_view value;
                splitPair(line, reader.marks(), key, value);
                check.pair(lineNumber, key, value);
                break;
            }
            case Place::Skipping:
                if (opens) {
                    check.entityOpened(lineNumber);
                    place = Place::Inside;
                }
                break;
        }
    }
    if (strayLine != 0) {
        if (anyClosed) {
            check.textAfterEnd(strayLine);
        } else {
            check.grammarFault(strayLine, kNotASingleOpeningBrace);
        }
    }
    MapCheckResult result = check.finish(lineNumber);
    if (reader.failed()) {
        result.readError = reader.error();
    }
    return result;
}

MapCheckResult checkEntityFile(const std::string& path, const EntityDefinitions* definitions,
                               const ProblemPolicy& policy) {
    return onEntityFile<MapCheckResult>(
        path, [&](fileio::ByteSource& file) { return checkEntityText(file, definitions, policy); });
}

}  // namespace vantor::entities
