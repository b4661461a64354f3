#include "bsp/rebuild.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "bsp/bsp_directory.h"
#include "bsp/new_entity_text.h"
#include "bsp/rebuild_plan.h"
#include "fileio/binary_file.h"
#include "fileio/byte_source.h"
#include "fileio/file_identity.h"
#include "fileio/file_lock.h"
#include "fileio/safe_replacement.h"

namespace vantor::bsp {

namespace {

constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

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

// Where the new map goes: to its own path, or over the original (when the original still has the
// stamp the caller read it with, if one is given).
struct Destination {
    bool overOriginal = false;
    std::optional<fileio::FileStamp> originalAsRead;
};

// One rebuild for every entry point; entityText, when given, stands for the entities file.
RebuildOutcome rebuild(const RebuildRequest& request, std::optional<std::string_view> entityText,
                       const Destination& destination, StatusSink& status) {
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
        entityIdentity = entityFile.identity();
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
    // The stamp the original had when it was opened; an in-place rebuild is only carried out
    // while the original still has it.
    const std::optional<fileio::FileStamp> originalStamp = fileio::stampOfOpen(original->fd());
    const auto originalChanged = [&] {
        return !originalStamp || fileio::stampOf(request.bspPath) != originalStamp ||
               (destination.originalAsRead && destination.originalAsRead != originalStamp);
    };
    const std::string changedText = "The original BSP file [" + request.bspPath +
                                    "] was changed by another program meanwhile. Nothing was "
                                    "written.";
    if (destination.overOriginal && originalChanged()) {
        status.status(changedText);
        return outcome;
    }
    // Writing the new map over the original, or over the entity file, would lose that file; a
    // replacement of the original as a whole is safe, and only asked for on purpose.
    const auto refusal =
        [&](const std::optional<fileio::FileIdentity>& target) -> std::optional<std::string> {
        if (!destination.overOriginal && target && *target == original->identity()) {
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
    auto planned = planRebuild(*original, directory, n, e, newLength);
    if (const auto* refused = std::get_if<std::string>(&planned)) {
        status.status(*refused);
        return outcome;
    }
    const RebuildPlan& plan = std::get<RebuildPlan>(planned);

    // In place, the caller holds the map's lock from before it read the map.
    fileio::SafeReplacement out;
    if (!out.begin(request.newBspPath, destination.overOriginal ? fileio::TargetLock::HeldByCaller
                                                                : fileio::TargetLock::Take)) {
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
    // The plan is carried out front to back; the directory is known from the start.
    const std::vector<unsigned char> table = directoryBytes(plan.directory, n);
    bool written = out.write(reinterpret_cast<const char*>(headerBytes), sizeof headerBytes) &&
                   out.write(reinterpret_cast<const char*>(table.data()), table.size());
    for (const PlanStep& step : plan.steps) {
        if (!written) {
            break;
        }
        switch (step.kind) {
            case PlanStep::Kind::Copy:
                written = out.copyFrom(*original, step.offset, step.length);
                break;
            case PlanStep::Kind::Zeros:
                written = out.writeZeros(step.length);
                break;
            case PlanStep::Kind::EntityText:
                written = out.write(text.data(), text.size()) &&
                          out.writeZeros(step.length - static_cast<std::int64_t>(text.size()));
                break;
        }
    }
    // In place, the original must still be what was read, checked once more right before the
    // rename.
    const bool committed =
        written && (destination.overOriginal
                        ? out.commitIfUnchanged(destination.originalAsRead.value_or(*originalStamp))
                        : out.commit());
    if (out.changedMeanwhile()) {
        status.status(changedText);
        return outcome;
    }
    if (!committed) {
        if (!out.replaced()) {
            out.abandon();
        }
        status.status(writeFailure(out, request.newBspPath));
        return outcome;
    }
    outcome.finished = true;
    status.status("Finished writing new BSP file.");
    return outcome;
}

}  // namespace

RebuildOutcome RebuildBspWithEntities(const RebuildRequest& request, StatusSink& status) {
    return rebuild(request, std::nullopt, {}, status);
}

RebuildOutcome RebuildBspWithEntityText(const RebuildRequest& request, std::string_view entityText,
                                        StatusSink& status) {
    return rebuild(request, entityText, {}, status);
}

RebuildOutcome RebuildBspInPlace(const RebuildRequest& request, std::string_view entityText,
                                 const std::optional<fileio::FileStamp>& originalAsRead,
                                 StatusSink& status) {
    RebuildRequest inPlace = request;
    inPlace.newBspPath = request.bspPath;
    return rebuild(inPlace, entityText, {true, originalAsRead}, status);
}

}  // namespace vantor::bsp
