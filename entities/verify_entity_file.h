#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "entities/text_parts.h"
#include "fileio/byte_source.h"
#include "fileio/io_error.h"
#include "report/message_box_text.h"

namespace vantor::entities {

struct VerifyResult {
    bool opened = false;
    std::int64_t entityCount = 0;
    // Lines read; after an error, the number of the failing line (the first line is 1).
    std::int64_t lineCount = 0;
    bool hasError = false;
    std::string errorLine;  // the failing line, trailing white space removed
    std::string errorMessage;
    // Set when the file could not be opened, or a read failed part way: then the counts say
    // nothing about the file.
    fileio::IoError readError;

    bool readable() const { return opened && !readError.isSet(); }
};

// Checks the entity text file at path against the line grammar. A last line that begins with a
// zero byte, as an exported lump ends, ends the text: it is counted but is no error. A file of
// partsFrom bytes or more is cut after "}" lines into parts checked at once, with the result of
// one reading.
VerifyResult VerifyEntityFile(const std::string& path, std::int64_t partsFrom = kReadInPartsFrom);
// The same check of text read from source, such as a map's entity lump in the exported form.
VerifyResult VerifyEntityText(fileio::ByteSource& source);

// The two commands that show a check's outcome differ in captions and texts.
enum class VerifyCommand { Verify, VerifyEntities };

MessageBoxText entityCountBox(const VerifyResult& result);
MessageBoxText verifyErrorBox(const VerifyResult& result, VerifyCommand command);
MessageBoxText verifySuccessBox(const VerifyResult& result, VerifyCommand command);

// The boxes in the order the command shows them; none when the file could not be read.
std::vector<MessageBoxText> verifyBoxes(const VerifyResult& result, VerifyCommand command);

}  // namespace vantor::entities
