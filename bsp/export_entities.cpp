#include "bsp/export_entities.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "bsp/bsp_directory.h"
#include "fileio/binary_file.h"
#include "fileio/file_identity.h"
#include "fileio/safe_replacement.h"
#include "fileio/text_writer.h"

namespace vantor::bsp {

ExportOutcome ExportEntityLump(const std::string& bspPath, const std::string& entitiesPath,
                               std::int32_t numLumps, std::int32_t entityLumpIndex,
                               StatusSink& status) {
    ExportOutcome outcome;
    fileio::IoError openError;
    const auto map = fileio::InputFile::open(bspPath, &openError);
    if (!map) {
        outcome.error = openError;
        status.status("Could not open BSP file for reading.");
        return outcome;
    }
    // Writing the text over the map itself would lose the map.
    if (const auto target = fileio::identityOf(entitiesPath);
        target && *target == map->identity()) {
        status.status("The entity file [" + entitiesPath + "] is the BSP file [" + bspPath +
                      "]. Choose another name for the entity file. Nothing was exported.");
        return outcome;
    }
    const BspLump entry =
        entityLumpIndex >= 0 && entityLumpIndex < kDirectoryCapacity
            ? readDirectory(*map, numLumps)[static_cast<std::size_t>(entityLumpIndex)]
            : BspLump{};
    outcome.length = entry.length;

    // The lump's bytes; past the end of the file they read as zero. A lump that starts outside
    // the file or is longer than the whole file is refused rather than allocated.
    std::vector<char> lump;
    if (entry.length >= 1) {
        const std::int64_t size = map->size();
        if (entry.offset < 0 || entry.offset > size || entry.length > size) {
            status.status("The entity lump (offset " + std::to_string(entry.offset) + ", length " +
                          std::to_string(entry.length) + ") lies outside the BSP file [" + bspPath +
                          "] of " + std::to_string(size) + " bytes; nothing was exported.");
            return outcome;
        }
        lump.assign(static_cast<std::size_t>(entry.length), '\0');
        if (map->readAt(lump.data(), lump.size(), entry.offset) < 0) {
            outcome.error = fileio::IoError{bspPath, errno};
            status.status("Could not read the BSP file [" + bspPath +
                          "]: " + fileio::systemMessage(errno) + ".");
            return outcome;
        }
        status.status("Entities present in this BSP file, size " + std::to_string(entry.length) +
                      ".");
    } else {
        status.status("No entities in this BSP file.");
    }

    fileio::SafeReplacement out;
    if (!out.begin(entitiesPath)) {
        outcome.error = out.error();
        status.status("Could not open entity file [" + entitiesPath + "] for writing.");
        return outcome;
    }
    {
        fileio::TextWriter writer(out);
        writer.write(std::string_view(lump.data(), lump.size()));
        writer.flush();
    }
    if (!out.commit()) {
        outcome.error = out.error();
        status.status("Could not write entity file [" + entitiesPath +
                      "]: " + fileio::systemMessage(out.error().code) + ". The file is unchanged.");
        return outcome;
    }
    outcome.written = true;
    status.status("Exported entities to [" + entitiesPath + "], size " +
                  std::to_string(entry.length) + ".");
    return outcome;
}

}  // namespace vantor::bsp
