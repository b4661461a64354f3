#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "entities/check_limits.h"
#include "entities/entity_definitions.h"
#include "entities/map_problems.h"
#include "entities/text_parts.h"
#include "fileio/byte_source.h"
#include "fileio/io_error.h"

namespace vantor::entities {

struct MapCheckResult {
    bool opened = false;
    std::int64_t lineCount = 0;
    std::int64_t entityCount = 0;   // entities closed
    std::vector<Problem> problems;  // in file order; those the policy silences are left out
    fileio::IoError readError;

    bool readable() const { return opened && !readError.isSet(); }
};

// The whole-map check, as a consumer of the grammar's events: it is told of each entity, each
// pair and each fault in file order, and gathers every problem it finds. Problems that need the
// whole text (links between entities, the entity count) are found at the end.
class MapCheck {
public:
    // definitions may be null: then classes, keys and flags are not checked against any. They
    // must outlive the check.
    MapCheck(const EntityDefinitions* definitions, const ProblemPolicy& policy,
             const CheckSettings& settings = {});
    ~MapCheck();
    MapCheck(const MapCheck&) = delete;
    MapCheck& operator=(const MapCheck&) = delete;

    void entityOpened(std::int64_t line);
    void pair(std::int64_t line, std::string_view key, std::string_view value);
    void entityClosed(std::int64_t line);
    // A line that breaks the grammar, with the validator's message; an entity it stands in is
    // checked as far as it was read, and the reading goes on at the next line that opens one.
    void grammarFault(std::int64_t line, std::string_view message);
    // A zero byte in a line that is not the last.
    void zeroByte(std::int64_t line);
    // Lines outside any entity after the last one, beginning at line.
    void textAfterEnd(std::int64_t line);

    // The end of the text: lineCount lines were read. Finds what needs the whole text and
    // returns the problems in file order.
    MapCheckResult finish(std::int64_t lineCount);
    // The same for checks of the parts of one text, read one after another from a point where
    // the grammar stands outside an entity: lineCounts[i] lines were read by parts[i]. Lines and
    // entities are numbered on across the parts, as one check of the whole text numbers them.
    static MapCheckResult joinParts(const std::vector<MapCheck*>& parts,
                                    const std::vector<std::int64_t>& lineCounts);

    struct State;  // what a check has found so far; only the check's own code looks inside

private:
    void endText();
    std::unique_ptr<State> m_state;
};

// Checks the entity text read from source with the grammar's rules, going on after each fault.
MapCheckResult checkEntityText(fileio::ByteSource& source, const EntityDefinitions* definitions,
                               const ProblemPolicy& policy, const CheckSettings& settings = {});

// The same for a file; when it cannot be opened, readError says why. A file of partsFrom bytes
// or more is checked in parts at once, cut after "}" lines, with the problems of one reading.
MapCheckResult checkEntityFile(const std::string& path, const EntityDefinitions* definitions,
                               const ProblemPolicy& policy, const CheckSettings& settings = {},
                               std::int64_t partsFrom = kReadInPartsFrom);

}  // namespace vantor::entities
