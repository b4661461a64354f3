#pragma once

#include <gtest/gtest.h>

#include <string>

#include "batch/entity_text.h"
#include "fileio/byte_source.h"

namespace vantor::test {

// Entity text read from bytes in memory; a text that does not read fails the test.
inline batch::EntityText textOf(const std::string& bytes) {
    fileio::MemorySource source(bytes);
    batch::EntityText text;
    batch::EntityTextError error;
    EXPECT_TRUE(batch::readEntityText(source, bytes.size(), text, error)) << error.message;
    return text;
}

}  // namespace vantor::test
