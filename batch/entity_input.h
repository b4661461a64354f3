#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "batch/memory_budget.h"
#include "bsp/bsp_layout.h"
#include "entities/entity_model.h"
#include "fileio/binary_file.h"
#include "fileio/file_lock.h"

namespace vantor::batch {

// An input of apply or diff: a map of a readable layout, whose entity lump is read in the
// exported form, or an entity text file.
struct EntityInput {
    enum class Kind { Text, Map };
    Kind kind = Kind::Text;
    entities::EntityText text;
    // For a map: its layout, as the probe gives it.
    bsp::BspLayout layout;
    // The one descriptor the input was classified and read through, kept open so that a rebuild
    // of the map reads the very file that was read here, and what it was when it was opened.
    std::optional<fileio::InputFile> file;
    std::optional<fileio::FileStamp> stamp;
};

// Reads the input at path (a file, or a member of an archive, "ARCHIVE.pk3:maps/NAME.bsp",
// unpacked into memory) through one descriptor; when input.file holds a file already, that file
// is read and path only names it. It gives what it is, its text, its identity and its
// stamp. On failure why is a sentence that names the file and says what is wrong with it; a map
// cut short inside its directory or its entity lump is such a failure. A text that would not fit
// in memoryBudget bytes once read (by default, all this process may take) is refused before it
// is read; one that runs out of memory all the same is refused, not fatal. Safe to call from
// several threads at once. When input.file already holds the file (the descriptor its lock was
// taken on), it is read through that descriptor, not opened again by path.
bool loadEntityInput(const std::string& path, EntityInput& input, std::string& why,
                     std::int64_t memoryBudget = batch::memoryBudget());

// The same, giving each entity to sink as it is read (input.text then has no entities, and keeps
// the bytes keep says).
bool loadEntityInput(const std::string& path, EntityInput& input, std::string& why,
                     std::int64_t memoryBudget, entities::EntityReceiver& sink,
                     entities::KeptBytes keep);

// "map" or "text", as the JSON documents name the kinds.
const char* kindName(EntityInput::Kind kind);

}  // namespace vantor::batch
