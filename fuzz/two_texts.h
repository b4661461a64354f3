#pragma once

#include <algorithm>
#include <string_view>

#include "entities/entity_model.h"
#include "fileio/byte_source.h"

namespace vantor::fuzz {

inline bool readText(std::string_view bytes, entities::EntityText& text) {
    fileio::MemorySource source(bytes);
    entities::EntityTextError error;
    return entities::readEntityText(source, bytes.size(), text, error);
}

// The two entity texts of an input split at its first 0xFF byte; false when either does not read.
inline bool readTwoTexts(std::string_view raw, entities::EntityText& a, entities::EntityText& b) {
    const std::size_t split = std::min(raw.find('\xFF'), raw.size());
    return readText(raw.substr(0, split), a) &&
           readText(raw.substr(std::min(split + 1, raw.size())), b);
}

}  // namespace vantor::fuzz
