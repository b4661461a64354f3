#include "entities/verify_entity_file.h"

#include <string_view>
#include <utility>

#include "entities/entity_lines.h"
#include "entities/entity_text_file.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

namespace {

VerifyResult failed(VerifyResult result, std::string_view line, std::string message) {
    result.hasError = true;
    result.errorLine = line;
    result.errorMessage = std::move(message);
    return result;
}

// The state machine over the pieces of a reader that is open.
VerifyResult verifyLines(fileio::TextLineReader& reader, VerifyResult result) {
    bool inside = false;
    std::string_view piece;
    while (reader.next(piece)) {
        const std::string_view line = fileio::trimTrailingWhitespace(piece);
        ++result.lineCount;
        if (piece.empty() && reader.pieceHadZero() && reader.atEnd()) {
            break;
        }
        const bool brace = line.size() == 1 && (line[0] == '{' || line[0] == '}');
        if (!inside) {
            if (brace && line[0] == '{') {
                inside = true;
                continue;
            }
            return failed(std::move(result), line, std::string(kNotASingleOpeningBrace));
        }
        if (brace && line[0] == '}') {
            ++result.entityCount;
            inside = false;
            continue;
        }
        const LineScan scan = scanLine(line, reader.marks());
        if (const KeyValueFault fault = keyValueFault(line, scan); fault != KeyValueFault::None) {
            return failed(std::move(result), line, keyValueMessage(fault, scan));
        }
    }
    if (reader.failed()) {
        result.readError = reader.error();
    }
    return result;
}

}  // namespace

VerifyResult VerifyEntityFile(const std::string& path) {
    return onEntityFile<VerifyResult>(
        path, [](fileio::ByteSource& file) { return VerifyEntityText(file); });
}

VerifyResult VerifyEntityText(fileio::ByteSource& source) {
    fileio::TextLineReader reader;
    reader.open(source);
    VerifyResult result;
    result.opened = true;
    return verifyLines(reader, std::move(result));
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
