#include <string_view>

#include "entities/entity_events.h"
#include "entities/entity_text_file.h"
#include "entities/map_check.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

namespace {

// Hands the grammar's events to the check and asks the grammar to go on after each fault. Stray
// lines outside the entities are one fault when an entity follows them, and text after the last
// entity when none does.
class CheckEvents final : public EntityEvents {
public:
    static constexpr bool kResumeAfterFault = true;

    explicit CheckEvents(MapCheck& check) : m_check(check) {}

    bool entityOpened(const EntityLine& line) {
        if (m_strayLine != 0) {
            m_check.grammarFault(m_strayLine, kNotASingleOpeningBrace);
            m_strayLine = 0;
        }
        m_check.entityOpened(line.number);
        return true;
    }
    bool pair(const EntityLine& line) {
        m_check.pair(line.number, line.key(), line.value());
        return true;
    }
    bool entityClosed(const EntityLine& line) {
        m_check.entityClosed(line.number);
        m_anyClosed = true;
        return true;
    }
    bool fault(const EntityLine& line, EntityFault fault) {
        switch (fault) {
            case EntityFault::ZeroByte:
                m_check.zeroByte(line.number);
                break;
            case EntityFault::NotASingleOpeningBrace:
                m_strayLine = line.number;
                break;
            default:
                m_check.grammarFault(line.number, faultMessage(fault, line.scan));
                break;
        }
        return true;
    }

    void end() {
        if (m_strayLine == 0) {
            return;
        }
        if (m_anyClosed) {
            m_check.textAfterEnd(m_strayLine);
        } else {
            m_check.grammarFault(m_strayLine, kNotASingleOpeningBrace);
        }
    }

private:
    MapCheck& m_check;
    std::int64_t m_strayLine = 0;  // the first line outside an entity that opens none
    bool m_anyClosed = false;
};

}  // namespace

MapCheckResult checkEntityText(fileio::ByteSource& source, const EntityDefinitions* definitions,
                               const ProblemPolicy& policy) {
    fileio::TextLineReader reader;
    reader.open(source);
    MapCheck check(definitions, policy);
    CheckEvents events(check);
    const TextEnd end = readEntityEvents(reader, events);
    events.end();
    MapCheckResult result = check.finish(end.lines);
    result.readError = end.readError;
    return result;
}

MapCheckResult checkEntityFile(const std::string& path, const EntityDefinitions* definitions,
                               const ProblemPolicy& policy) {
    return onEntityFile<MapCheckResult>(
        path, [&](fileio::ByteSource& file) { return checkEntityText(file, definitions, policy); });
}

}  // namespace vantor::entities
