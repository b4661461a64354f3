#pragma once

#include <gtest/gtest.h>

#include <string>

#include "entities/entity_model.h"
#include "fileio/byte_source.h"

namespace vantor::test {

// Entity text read from bytes in memory; a text that does not read fails the test.
inline entities::EntityText textOf(const std::string& bytes) {
    fileio::MemorySource source(bytes);
    entities::EntityText text;
    entities::EntityTextError error;
    EXPECT_TRUE(entities::readEntityText(source, bytes.size(), text, error)) << error.message;
    return text;
}

}  // namespace vantor::test
