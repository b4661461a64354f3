#include "entities/verify_entity_file.h"

#include <algorithm>
#include <string_view>
#include <thread>
#include <utility>

#include "entities/entity_events.h"
#include "entities/entity_text_file.h"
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

// Where a part may begin: right after a line that is exactly "}" with its LF or CR LF, and that
// follows a LF. Such a line is a piece of its own, and after it the grammar stands outside an
// entity, unless it stood outside before it, which is a fault of the part before. The first such
// place at or after from, within a few megabytes; -1 when there is none.
std::int64_t partStartAfter(const fileio::InputFile& file, std::int64_t from, std::int64_t end) {
    constexpr std::size_t kWindow = 64 * 1024;
    constexpr std::int64_t kFarthest = std::int64_t{4} << 20;
    std::string window(kWindow + 4, '\0');
    for (std::int64_t at = from; at < end && at < from + kFarthest; at += kWindow) {
        const std::int64_t got = file.readAt(window.data(), window.size(), at);
        if (got < 4) {
            return -1;
        }
        const std::string_view bytes(window.data(), static_cast<std::size_t>(got));
        for (std::size_t i = bytes.find("\n}"); i != std::string_view::npos;
             i = bytes.find("\n}", i + 1)) {
            if (bytes.substr(i + 1, 2) == "}\n") {
                return at + static_cast<std::int64_t>(i) + 3;
            }
            if (bytes.substr(i + 1, 3) == "}\r\n") {
                return at + static_cast<std::int64_t>(i) + 4;
            }
        }
    }
    return -1;
}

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

// Parts of at least an eighth of partsFrom, one per processor.
VerifyResult verifyInParts(const fileio::InputFile& file, std::int64_t size,
                           std::int64_t partsFrom) {
    const std::int64_t leastPart = std::max<std::int64_t>(partsFrom / 8, 1);
    const auto cores = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
    const std::int64_t count =
        std::clamp<std::int64_t>(size / leastPart, 1, std::min<std::int64_t>(cores, 64));
    std::vector<std::int64_t> starts{0};
    for (std::int64_t k = 1; k < count; ++k) {
        const std::int64_t start =
            partStartAfter(file, std::max(size * k / count, starts.back()), size);
        if (start > starts.back() && start < size) {
            starts.push_back(start);
        }
    }
    starts.push_back(size);
    std::vector<VerifyResult> parts(starts.size() - 1);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            threads.emplace_back([&, i] { parts[i] = verifyPart(file, starts[i], starts[i + 1]); });
        }
        parts[0] = verifyPart(file, starts[0], starts[1]);
    }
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

std::vector<MessageBoxText> verifyBoxes(const VerifyResult& result, VerifyCommand command) {
    if (!result.readable()) {
        return {};
    }
    return {entityCountBox(result),
            result.hasError ? verifyErrorBox(result, command) : verifySuccessBox(result, command)};
}

}  // namespace vantor::entities
