#include "bsp/rebuild.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "bsp/bsp_directory.h"
#include "bsp/new_entity_text.h"
#include "bsp/rebuild_layout_check.h"
#include "bsp/rebuild_log.h"
#include "fileio/binary_file.h"
#include "fileio/byte_source.h"
#include "fileio/file_identity.h"
#include "fileio/safe_replacement.h"

namespace vantor::bsp {

namespace {

constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

std::int64_t paddingOf(std::int64_t value) {
    const auto low = static_cast<std::uint32_t>(value) & 3u;
    return low == 0 ? 0 : 4 - low;
}

std::string writeFailure(const fileio::SafeReplacement& out, const std::string& newPath) {
    const fileio::IoError& error = out.error();
    if (out.replaced()) {
        return "The new BSP file [" + newPath +
               "] was written, but its folder could not be flushed to disk: " +
               fileio::systemMessage(error.code) + ".";
    }
    const std::string failed = error.path.empty() ? newPath : error.path;
    if (failed != newPath && failed != out.resolvedTarget()) {
        return "Could not read the original BSP file [" + failed +
               "]: " + fileio::systemMessage(error.code) + ". The new BSP file [" + newPath +
               "] is unchanged.";
    }
    return "Could not write New BSP file [" + newPath + "]: " + fileio::systemMessage(error.code) +
           ". The file at that path is unchanged.";
}

// One rebuild for both entry points; entityText, when given, stands for the entities file.
RebuildOutcome rebuild(const RebuildRequest& request, std::optional<std::string_view> entityText,
                       StatusSink& status) {
    RebuildOutcome outcome;
    const std::int32_t n = request.numLumps;
    const std::int32_t e = request.entityLumpIndex;
    if (request.newBspPath.empty()) {
        status.status(
            "Could not open New BSP file for writing. [no path was given] Nothing was read or "
            "written.");
        return outcome;
    }

    // The entity file and the original are only read, so they are opened read-only: a file
    // marked read-only is still a good source.
    fileio::IoError error;
    fileio::FileSource entityFile;
    std::optional<fileio::MemorySource> entityMemory;
    std::optional<fileio::FileIdentity> entityIdentity;
    if (entityText) {
        entityMemory.emplace(*entityText);
    } else if (!entityFile.open(request.entitiesPath)) {
        status.status("Could not open entities file for reading. [" +
                      fileio::IoError{request.entitiesPath, entityFile.error().code}.describe() +
                      "]");
        return outcome;
    } else {
        entityIdentity = fileio::identityOfOpen(entityFile.fd());
    }
    std::string text;
    fileio::ByteSource& entitySource =
        entityMemory ? static_cast<fileio::ByteSource&>(*entityMemory) : entityFile;
    switch (loadNewEntityText(entitySource, kMaxInt32 - 4, text, error)) {
        case EntityTextLoad::Loaded:
            break;
        case EntityTextLoad::ReadFailed:
            status.status("Could not read the entities file [" + request.entitiesPath +
                          "]: " + fileio::systemMessage(error.code) + ". Nothing was written.");
            return outcome;
        case EntityTextLoad::TooLarge:
            status.status("The entities file [" + request.entitiesPath +
                          "] is too large for an entity lump. Nothing was written.");
            return outcome;
    }
    const std::int64_t newLength = static_cast<std::int64_t>(text.size()) + 1;
    const auto N = static_cast<std::int32_t>(newLength);
    status.status("Loaded new entities, size " + std::to_string(N) + ".");

    const auto original = fileio::InputFile::open(request.bspPath, &error);
    if (!original) {
        status.status("Could not open original BSP file for reading. [" +
                      fileio::IoError{request.bspPath, error.code}.describe() + "]");
        return outcome;
    }
    // Writing the new map over the original, or over the entity file, would lose that file.
    const auto refusal =
        [&](const std::optional<fileio::FileIdentity>& target) -> std::optional<std::string> {
        if (target && *target == original->identity()) {
            return "The new BSP file [" + request.newBspPath +
                   "] is the original BSP file. Choose another path for the new BSP file. "
                   "Nothing was written.";
        }
        if (target && entityIdentity && *target == *entityIdentity) {
            return "The new BSP file [" + request.newBspPath +
                   "] is the entities file. Choose another path for the new BSP file. Nothing "
                   "was written.";
        }
        return std::nullopt;
    };
    if (const auto refused = refusal(fileio::identityOf(request.newBspPath))) {
        status.status(*refused);
        return outcome;
    }

    unsigned char headerBytes[8] = {};
    BspDirectory directory = readDirectory(*original, n, &error);
    if (error.isSet() || original->readAt(headerBytes, sizeof headerBytes, 0) < 0) {
        status.status("Could not read the original BSP file [" + request.bspPath +
                      "]: " + fileio::systemMessage(error.isSet() ? error.code : errno) +
                      ". Nothing was written.");
        return outcome;
    }
    if (auto layoutRefusal = checkRebuildLayout(*original, directory, n, e)) {
        status.status(*layoutRefusal);
        return outcome;
    }
    const std::int32_t oldLength = directory[static_cast<std::size_t>(e)].length;
    const std::int64_t shift =
        (newLength + paddingOf(newLength)) - (std::int64_t{oldLength} + paddingOf(oldLength));
    for (std::int32_t i = e + 1; i < n; ++i) {
        const BspLump& lump = directory[static_cast<std::size_t>(i)];
        const std::int64_t moved = std::int64_t{lump.offset} + shift;
        if (moved > kMaxInt32) {
            status.status(
                "The new BSP file would be larger than a BSP file can be. Nothing "
                "was written.");
            return outcome;
        }
        if (moved < std::numeric_limits<std::int32_t>::min()) {
            status.status("The original BSP file [" + request.bspPath + "] is damaged: lump " +
                          std::to_string(i) + " (offset " + std::to_string(lump.offset) +
                          ", length " + std::to_string(lump.length) + ") cannot be moved by " +
                          std::to_string(shift) + " bytes. Nothing was written.");
            return outcome;
        }
    }

    fileio::SafeReplacement out;
    if (!out.begin(request.newBspPath)) {
        // The sentence the window has always shown, then which file and why.
        status.status("Could not open New BSP file for writing. [" + request.newBspPath + ": " +
                      fileio::systemMessage(out.error().code) + "]");
        return outcome;
    }
    // The file that will really be replaced, once links are followed, must be neither input.
    if (const auto refused = refusal(out.targetIdentity())) {
        out.abandon();
        status.status(*refused);
        return outcome;
    }
    RebuildLog log;
    auto fail = [&]() {
        out.abandon();
        outcome.log = log.text();
        status.status(writeFailure(out, request.newBspPath));
        return outcome;
    };

    out.write(reinterpret_cast<const char*>(headerBytes), sizeof headerBytes);
    log.print("Header, old offset = %d\n", 0);
    const std::vector<unsigned char> oldTable = directoryBytes(directory, n);
    out.write(reinterpret_cast<const char*>(oldTable.data()), oldTable.size());
    log.print("LumpInfo, old offset = %d\n", 8);
    log.print("Lumps, old offset = %d\n", static_cast<int>(directoryEnd(n)));

    for (std::int32_t i = 0; i < n; ++i) {
        const BspLump& lump = directory[static_cast<std::size_t>(i)];
        log.print("Lump %d, offset = %d, length = %d, ends @ %d, div=%d\n", i, lump.offset,
                  lump.length, static_cast<int>(std::int64_t{lump.offset} + lump.length),
                  lump.length & 3);
        if (i >= e) {
            continue;
        }
        if (lump.length != 0 && !out.copyFrom(*original, lump.offset, lump.length)) {
            return fail();
        }
        const auto next = static_cast<std::int64_t>(
            static_cast<std::uint32_t>(directory[static_cast<std::size_t>(i + 1)].offset));
        if (next > out.position() && !out.writeZeros(next - out.position())) {
            return fail();
        }
        log.print("--> Pos after write = %d\n", static_cast<int>(out.position()));
    }

    log.print("Difference in entity lengths is %d\n\n", static_cast<int>(shift));
    log.print("Entity Lump %d, old length = %d\n", e, oldLength);
    directory[static_cast<std::size_t>(e)].length = N;
    out.write(text.data(), text.size());
    out.writeZeros(1 + paddingOf(newLength));
    log.print("Entity Lump %d, new length = %d\n\n", e, N);

    for (std::int32_t i = e + 1; i < n; ++i) {
        const BspLump& lump = directory[static_cast<std::size_t>(i)];
        if (lump.length != 0 && !out.copyFrom(*original, lump.offset, lump.length)) {
            return fail();
        }
        if (i + 1 < n) {
            const std::int64_t gap =
                std::int64_t{directory[static_cast<std::size_t>(i + 1)].offset} - lump.offset -
                lump.length;
            if (gap > 0 && !out.writeZeros(gap)) {
                return fail();
            }
        }
    }

    for (std::int32_t i = e + 1; i < n; ++i) {
        BspLump& lump = directory[static_cast<std::size_t>(i)];
        log.print("Lump %d, old offset = %d, length = %d, ends @ %d\n", i, lump.offset, lump.length,
                  static_cast<int>(std::int64_t{lump.offset} + lump.length));
        lump.offset = static_cast<std::int32_t>(lump.offset + shift);
        log.print("Lump %d, new offset = %d, length = %d, ends @ %d\n", i, lump.offset, lump.length,
                  static_cast<int>(std::int64_t{lump.offset} + lump.length));
    }
    const std::vector<unsigned char> table = directoryBytes(directory, n);
    if (!out.writeAt(kHeaderSize, reinterpret_cast<const char*>(table.data()), table.size())) {
        return fail();
    }
    const std::int64_t newSize = out.position();
    const std::int64_t difference = newSize - original->size();
    log.print("\nOriginal file length = %lld\n", static_cast<long long>(original->size()));
    log.print("New file length = %lld\n", static_cast<long long>(newSize));
    log.print("Differences = %lld\n", static_cast<long long>(difference));
    if (difference != shift) {
        log.add("\nERROR ! New file length is wrong.\n");
    }
    log.add("\nFinished\n");
    if (!out.commit()) {
        return fail();
    }
    outcome.log = log.text();
    outcome.finished = true;
    status.status("Finished writing new BSP file.");
    return outcome;
}

}  // namespace

RebuildOutcome RebuildBspWithEntities(const RebuildRequest& request, StatusSink& status) {
    return rebuild(request, std::nullopt, status);
}

RebuildOutcome RebuildBspWithEntityText(const RebuildRequest& request, std::string_view entityText,
                                        StatusSink& status) {
    return rebuild(request, entityText, status);
}

}  // namespace vantor::bsp
