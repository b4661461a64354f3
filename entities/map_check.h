#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "entities/entity_definitions.h"
#include "entities/map_problems.h"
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
    MapCheck(const EntityDefinitions* definitions, const ProblemPolicy& policy);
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

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Checks the entity text read from source with the grammar's rules, going on after each fault.
MapCheckResult checkEntityText(fileio::ByteSource& source, const EntityDefinitions* definitions,
                               const ProblemPolicy& policy);

// The same for a file; when it cannot be opened, readError says why.
MapCheckResult checkEntityFile(const std::string& path, const EntityDefinitions* definitions,
                               const ProblemPolicy& policy);

}  // namespace vantor::entities
