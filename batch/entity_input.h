#pragma once

#include <cstdint>
#include <string>

#include "entities/entity_model.h"

namespace vantor::batch {

// An input of apply or diff: a map of an editable version, whose entity lump is read in the
// exported form, or an entity text file.
struct EntityInput {
    enum class Kind { Text, Map };
    Kind kind = Kind::Text;
    entities::EntityText text;
    // For a map: its variant's values, as the probe gives them.
    std::int32_t numLumps = 0;
    std::int32_t entityLumpIndex = 0;
};

// Reads the input at path. On failure why is a sentence that names the file and says what is
// wrong with it. Safe to call from several threads at once.
bool loadEntityInput(const std::string& path, EntityInput& input, std::string& why);

// "map" or "text", as the JSON documents name the kinds.
const char* kindName(EntityInput::Kind kind);

}  // namespace vantor::batch
