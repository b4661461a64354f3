#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/io_error.h"
#include "fileio/report.h"

namespace vantor::entities {

struct VerifyResult {
    bool opened = false;
    std::int32_t entityCount = 0;
    // Lines read; after an error, the number of the failing line (the first line is 1).
    std::int32_t lineCount = 0;
    bool hasError = false;
    std::string errorLine;  // the failing line, trailing white space removed
    std::string errorMessage;
    // Set when the file could not be opened, or a read failed part way: then the counts say
    // nothing about the file.
    fileio::IoError readError;

    bool readable() const { return opened && !readError.isSet(); }
};

// Checks the entity text file at path against the line grammar.
VerifyResult VerifyEntityFile(const std::string& path);

// The two commands that show a check's outcome differ in captions and texts.
enum class VerifyCommand { Verify, VerifyEntities };

MessageBoxText entityCountBox(const VerifyResult& result);
MessageBoxText verifyErrorBox(const VerifyResult& result, VerifyCommand command);
MessageBoxText verifySuccessBox(const VerifyResult& result, VerifyCommand command);

// The boxes in the order the command shows them; none when the file could not be read.
std::vector<MessageBoxText> verifyBoxes(const VerifyResult& result, VerifyCommand command);

}  // namespace vantor::entities
