/*
 * Checks entity text against the grammar and words the outcome as message boxes. The validator
 * takes the events of one reading and writes them straight into that reading's result. A file of
 * at least partsFrom bytes is cut into parts, each checked into a result of its own, and these are
 * then joined in file order. Smaller files and other sources go through VerifyEntityText in one
 * pass. The box functions work on a finished result alone.
 */
#include "entities/verify_entity_file.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "entities/entity_events.h"
#include "entities/entity_text_file.h"
#include "entities/text_parts.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

namespace {

// The validator counts the entities the grammar closes and keeps its first fault.
class Validator final : public EntityEvents {
public:
    explicit Validator(VerifyResult& result) : m_result(result) {}

    bool entityClosed(const EntityLine&) {
        ++m_result.entityCount;
        return true;
    }
    bool fault(const EntityLine& line, EntityFault fault) {
        m_result.hasError = true;
        // Counted from the start of the text this validator reads: within a part, the number is
        // relative until joinParts adds the lines before it.
        m_result.lineCount = line.number;
        m_result.errorLine = line.text;
        m_result.errorMessage = faultMessage(fault, line.scan);
        return false;
    }

private:
    VerifyResult& m_result;
};

}  // namespace

namespace {

VerifyResult verifyPart(const fileio::InputFile& file, std::int64_t begin, std::int64_t end) {
    fileio::FileRangeSource source(file, begin, end);
    return VerifyEntityText(source);
}

// The parts' results as one: lines and entities add up, and the first part with a fault or a
// failed read gives it, at its line counted from the start of the text.
VerifyResult joinParts(const std::vector<VerifyResult>& parts) {
    VerifyResult result;
    result.opened = true;
    for (const VerifyResult& part : parts) {
        // Added before the checks below, so that entities closed ahead of the fault in the failing
        // part still count, while later parts add nothing.
        result.entityCount += part.entityCount;
        if (part.readError.isSet()) {
            result.readError = part.readError;
            return result;
        }
        if (part.hasError) {
            result.hasError = true;
            result.lineCount += part.lineCount;
            result.errorLine = part.errorLine;
            result.errorMessage = part.errorMessage;
            return result;
        }
        result.lineCount += part.lineCount;
    }
    return result;
}

VerifyResult verifyInParts(const fileio::InputFile& file, std::int64_t size,
                           std::int64_t partsFrom) {
    const std::vector<std::int64_t> starts =
        partStarts(file, size, partsFrom, PartBoundary::AfterClosingLine);
    // Sized before the threads start and not resized while they run: each call writes only its own
    // slot, and readParts returns after all are done, so joinParts needs no lock.
    std::vector<VerifyResult> parts(starts.size() - 1);
    readParts(starts, [&](std::size_t i, std::int64_t begin, std::int64_t end) {
        parts[i] = verifyPart(file, begin, end);
    });
    return joinParts(parts);
}

}  // namespace

VerifyResult VerifyEntityFile(const std::string& path, std::int64_t partsFrom) {
    return onEntityFile<VerifyResult>(path, [&](fileio::FileSource& file) {
        if (file.size() >= partsFrom && file.file() != nullptr) {
            return verifyInParts(*file.file(), file.size(), partsFrom);
        }
        return VerifyEntityText(file);
    });
}

VerifyResult VerifyEntityText(fileio::ByteSource& source) {
    fileio::TextLineReader reader;
    reader.open(source);
    VerifyResult result;
    result.opened = true;
    Validator validator(result);
    const TextEnd end = readEntityEvents(reader, validator);
    // After a fault the validator has already stored the failing line's number, which the total
    // must not overwrite.
    if (!result.hasError) {
        result.lineCount = end.lines;
    }
    result.readError = end.readError;
    return result;
}

MessageBoxText entityCountBox(const VerifyResult& result) {
    return {"There are " + std::to_string(result.entityCount) +
                " entities\nIf this is a MP map keep it below 1000\n",
            "Entity info.", MessageIcon::Information};
}

MessageBoxText verifyErrorBox(const VerifyResult& result, VerifyCommand command) {
    return {"Error on line " + std::to_string(result.lineCount) + ":\n\n" + result.errorLine +
                "\n\n" + result.errorMessage,
            command == VerifyCommand::Verify ? "Error in Entities File" : "Error in Entities Data",
            MessageIcon::Exclamation};
}

MessageBoxText verifySuccessBox(const VerifyResult& result, VerifyCommand command) {
    return {"Sanned " + std::to_string(result.lineCount) +
                (command == VerifyCommand::Verify ? " lines\n\nFile OK to insert."
                                                  : " lines\n\nEntities are OK."),
            "Verified Entities File", MessageIcon::Information};
}

// The count box comes first even when there is an error; it then gives the entities closed before
// the fault.
std::vector<MessageBoxText> verifyBoxes(const VerifyResult& result, VerifyCommand command) {
    if (!result.readable()) {
        return {};
    }
    return {entityCountBox(result),
            result.hasError ? verifyErrorBox(result, command) : verifySuccessBox(result, command)};
}

}  // namespace vantor::entities
