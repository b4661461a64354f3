#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "entities/entity_events.h"
#include "entities/entity_text_file.h"
#include "entities/map_check.h"
#include "entities/text_parts.h"
#include "fileio/byte_source.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

namespace {

// Hands the grammar's events to the check and asks the grammar to go on after each fault. Stray
// lines outside the entities are one fault when an entity follows them, and text after the last
// entity when none does.
class CheckEvents final : public EntityEvents {
public:
    static constexpr bool kResumeAfterFault = true;

    // afterEntities: the text read goes on from one that closed an entity.
    CheckEvents(MapCheck& check, bool afterEntities) : m_check(check), m_anyClosed(afterEntities) {}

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
        m_sawFault = true;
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

    bool sawFault() const { return m_sawFault; }

private:
    MapCheck& m_check;
    std::int64_t m_strayLine = 0;  // the first line outside an entity that opens none
    bool m_anyClosed = false;
    bool m_sawFault = false;
};

MapCheckResult checkInParts(const fileio::InputFile& file, std::int64_t size,
                            std::int64_t partsFrom, const EntityDefinitions* definitions,
                            const ProblemPolicy& policy, const CheckSettings& settings) {
    const std::vector<std::int64_t> starts =
        partStarts(file, size, partsFrom, PartBoundary::AfterClosingLine);
    const std::size_t count = starts.size() - 1;
    std::vector<std::unique_ptr<MapCheck>> checks;
    for (std::size_t i = 0; i < count; ++i) {
        checks.push_back(std::make_unique<MapCheck>(definitions, policy, settings));
    }
    std::vector<TextEnd> ends(count);
    std::vector<char> faulted(count, 0);
    readParts(starts, [&](std::size_t i, std::int64_t begin, std::int64_t end) {
        fileio::FileRangeSource source(file, begin, end);
        fileio::TextLineReader reader;
        reader.open(source);
        CheckEvents events(*checks[i], i > 0);
        ends[i] = readEntityEvents(reader, events);
        events.end();
        faulted[i] = events.sawFault() ? 1 : 0;
    });
    MapCheckResult result;
    for (const TextEnd& end : ends) {
        if (end.readError.isSet()) {
            result.opened = true;
            result.readError = end.readError;
            return result;
        }
    }
    // A part begins where the grammar stands outside an entity only when the part before it
    // went by the grammar to its end; after a fault the reading is passing lines over, so the
    // text is read again in one piece. Texts with faults are rare and most are small.
    if (std::find(faulted.begin(), faulted.end() - 1, 1) != faulted.end() - 1) {
        fileio::FileRangeSource whole(file, 0, size);
        return checkEntityText(whole, definitions, policy, settings);
    }
    std::vector<MapCheck*> parts;
    std::vector<std::int64_t> lines;
    for (std::size_t i = 0; i < count; ++i) {
        parts.push_back(checks[i].get());
        lines.push_back(ends[i].lines);
    }
    return MapCheck::joinParts(parts, lines);
}

}  // namespace

MapCheckResult checkEntityText(fileio::ByteSource& source, const EntityDefinitions* definitions,
                               const ProblemPolicy& policy, const CheckSettings& settings) {
    fileio::TextLineReader reader;
    reader.open(source);
    MapCheck check(definitions, policy, settings);
    CheckEvents events(check, false);
    const TextEnd end = readEntityEvents(reader, events);
    events.end();
    MapCheckResult result = check.finish(end.lines);
    result.readError = end.readError;
    return result;
}

MapCheckResult checkEntityFile(const std::string& path, const EntityDefinitions* definitions,
                               const ProblemPolicy& policy, const CheckSettings& settings,
                               std::int64_t partsFrom) {
    return onEntityFile<MapCheckResult>(path, [&](fileio::FileSource& file) {
        if (file.size() >= partsFrom && file.file() != nullptr) {
            return checkInParts(*file.file(), file.size(), partsFrom, definitions, policy,
                                settings);
        }
        return checkEntityText(file, definitions, policy, settings);
    });
}

}  // namespace vantor::entities
