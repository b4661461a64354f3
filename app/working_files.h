#pragma once

namespace vantor::app {

// The export's file, in the working directory.
inline constexpr const char* kExportedEntitiesFile = "entities.txt";

// The census does not export over the file it is about to count.
inline constexpr const char* kCensusExportSkipped =
    "The export was skipped to keep [entities.txt], the entity file being counted.";

// Verify Entities does not export over the entities file the user has chosen either.
inline constexpr const char* kVerifyExportSkipped =
    "The export was skipped to keep [entities.txt], the entity file being edited; the map's "
    "entities were checked without writing it.";

}  // namespace vantor::app
