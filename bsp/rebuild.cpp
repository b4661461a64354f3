#include "bsp/rebuild.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "bsp/bsp_directory.h"
#include "bsp/new_entity_text.h"
#include "bsp/rebuild_plan.h"
#include "fileio/binary_file.h"
#include "fileio/file_identity.h"
#include "fileio/file_lock.h"
#include "fileio/replacement_commit.h"
#include "fileio/safe_replacement.h"

namespace vantor::bsp {

namespace {

using Cause = RebuildFailure::Cause;

constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

RebuildFailure failure(Cause cause, int code = 0) {
    RebuildFailure f;
    f.cause = cause;
    f.code = code;
    return f;
}

// Where the new map goes: to its own path, or over the original (when the original still has the
// stamp the caller read it with, if one is given).
struct Destination {
    bool overOriginal = false;
    std::optional<fileio::FileStamp> originalAsRead;
};

// One rebuild for every entry point, in three steps: open the inputs, plan the new map, write
// it. entityText, when given, stands for the entities file.
class Rebuild {
public:
    Rebuild(const RebuildRequest& request, const EntityTextInMemory* entityText,
            const Destination& destination, StatusSink& status)
        : m_request(request),
          m_entityText(entityText),
          m_destination(destination),
          m_status(status) {}

    RebuildOutcome run() {
        if (auto failed = open()) {
            return refuse(*failed);
        }
        const std::int64_t newLength = m_textLength + 1;
        auto planned = planRebuild(*m_original, m_directory, m_request.layout, newLength);
        if (const auto* refused = std::get_if<RebuildFailure>(&planned)) {
            return refuse(*refused);
        }
        if (auto failed = write(std::get<RebuildPlan>(planned))) {
            return refuse(*failed);
        }
        m_status.status("Finished writing new BSP file.");
        return RebuildOutcome{true, std::nullopt, std::move(m_newMap)};
    }

private:
    RebuildOutcome refuse(const RebuildFailure& failed) {
        m_status.status(rebuildFailureText(failed, m_request));
        return RebuildOutcome{false, failed, std::nullopt};
    }

    std::optional<RebuildFailure> open();
    std::optional<RebuildFailure> write(const RebuildPlan& plan);
    std::optional<RebuildFailure> writeText(fileio::SafeReplacement& out, bool& written);

    bool originalChanged() const {
        return !m_originalStamp || fileio::stampOf(m_request.bspPath) != m_originalStamp ||
               (m_destination.originalAsRead && m_destination.originalAsRead != m_originalStamp);
    }

    // Writing the new map over the original, or over the entity file, would lose that file; a
    // replacement of the original as a whole is safe, and only asked for on purpose.
    std::optional<RebuildFailure> refusal(const std::optional<fileio::FileIdentity>& target) const {
        if (!m_destination.overOriginal && target && *target == m_original->identity()) {
            return failure(Cause::NewIsOriginal);
        }
        if (target && m_entityIdentity && *target == *m_entityIdentity) {
            return failure(Cause::NewIsEntities);
        }
        return std::nullopt;
    }

    const RebuildRequest& m_request;
    const EntityTextInMemory* const m_entityText;
    const Destination& m_destination;
    StatusSink& m_status;

    // The new entity lump's text, read again as it is written; its length without the zero byte.
    std::optional<fileio::InputFile> m_entityFile;
    EntityTextBytes m_entityBytes;
    std::int64_t m_textLength = 0;
    std::optional<fileio::FileStamp> m_entityStamp;  // the entity file's, when it was opened
    std::optional<fileio::FileIdentity> m_entityIdentity;
    std::optional<fileio::InputFile> m_ownOriginal;
    const fileio::InputFile* m_original = nullptr;
    // The stamp the original had when it was opened; an in-place rebuild is only carried out
    // while the original still has it.
    std::optional<fileio::FileStamp> m_originalStamp;
    std::vector<unsigned char> m_header;  // the header as read, checksum word and all
    BspDirectory m_directory{};
    std::optional<fileio::InputFile> m_newMap;
};

std::optional<RebuildFailure> Rebuild::open() {
    if (m_request.newBspPath.empty()) {
        return failure(Cause::NoNewPath);
    }
    if (!m_request.layout.readable()) {
        return failure(Cause::LayoutUnknown);
    }
    if (!m_request.layout.writable()) {
        return failure(Cause::LayoutReadOnly);
    }
    // The entity file and the original are only read, so they are opened read-only: a file
    // marked read-only is still a good source.
    fileio::IoError error;
    if (m_entityText) {
        m_entityBytes = EntityTextBytes(m_entityText->pieces);
    } else if ((m_entityFile = fileio::InputFile::open(m_request.entitiesPath, &error))) {
        m_entityBytes = EntityTextBytes(*m_entityFile);
        m_entityStamp = fileio::stampOfOpen(m_entityFile->fd());
        m_entityIdentity = m_entityFile->identity();
    } else {
        return failure(Cause::EntitiesUnopened, error.isSet() ? error.code : EIO);
    }
    switch (measureNewEntityText(m_entityBytes, kMaxInt32 - 4, m_textLength, error)) {
        case EntityTextLoad::Loaded:
            break;
        case EntityTextLoad::TooLarge:
            return failure(Cause::EntitiesTooLarge);
        default:
            return failure(Cause::EntitiesUnreadable, error.code);
    }
    m_status.status("Loaded new entities, size " + std::to_string(m_textLength + 1) + ".");

    if (m_request.original) {
        m_original = m_request.original;
    } else if ((m_ownOriginal = fileio::InputFile::open(m_request.bspPath, &error))) {
        m_original = &*m_ownOriginal;
    } else {
        return failure(Cause::OriginalUnopened, error.code);
    }
    m_originalStamp = fileio::stampOfOpen(m_original->fd());
    if (m_destination.overOriginal && originalChanged()) {
        return failure(Cause::OriginalChanged);
    }
    if (auto refused = !m_request.unnamedFolder.empty()
                           ? std::nullopt
                           : refusal(fileio::identityOf(m_request.newBspPath))) {
        return refused;
    }
    m_directory = readDirectory(*m_original, m_request.layout, &error);
    if (error.isSet()) {
        return failure(Cause::OriginalUnreadable, error.code);
    }
    m_header.assign(static_cast<std::size_t>(std::max(m_request.layout.headerSize, 0)), 0);
    if (m_original->readAt(m_header.data(), m_header.size(), 0) < 0) {
        return failure(Cause::OriginalUnreadable, errno);
    }
    return std::nullopt;
}

std::optional<RebuildFailure> Rebuild::write(const RebuildPlan& plan) {
    // In place, the caller holds the map's lock from before it read the map.
    fileio::SafeReplacement out;
    const bool begun = !m_request.unnamedFolder.empty()
                           ? out.beginUnnamed(m_request.unnamedFolder, m_request.newBspPath)
                           : out.begin(m_request.newBspPath,
                                       m_destination.overOriginal ? fileio::TargetLock::HeldByCaller
                                                                  : fileio::TargetLock::Take,
                                       m_request.newMapLink);
    if (!begun) {
        return failure(Cause::NewUnopened, out.error().code);
    }
    // The file that will really be replaced, once links are followed, must be neither input.
    if (auto refused = refusal(out.targetIdentity())) {
        out.abandon();
        return refused;
    }
    // The plan is carried out front to back; the directory is known from the start.
    const std::vector<unsigned char> table = directoryBytes(plan.directory, m_request.layout);
    bool written = out.write(reinterpret_cast<const char*>(m_header.data()), m_header.size()) &&
                   out.write(reinterpret_cast<const char*>(table.data()), table.size());
    for (const PlanStep& step : plan.steps) {
        if (!written) {
            break;
        }
        switch (step.kind) {
            case PlanStep::Kind::Copy:
                written = out.copyFrom(*m_original, step.offset, step.length);
                break;
            case PlanStep::Kind::Zeros:
                written = out.writeZeros(step.length);
                break;
            case PlanStep::Kind::EntityText:
                if (auto failed = writeText(out, written)) {
                    out.abandon();
                    return failed;
                }
                written = written && out.writeZeros(step.length - m_textLength);
                break;
        }
    }
    // The one place where the new map takes the place of the old file. In place, the original
    // must still be what was read, checked once more right before the rename.
    const fileio::ChangeResult change = fileio::commitReplacement(
        out, written,
        m_destination.overOriginal
            ? std::optional(m_destination.originalAsRead.value_or(*m_originalStamp))
            : std::nullopt);
    switch (change.outcome) {
        case fileio::ChangeOutcome::Done:
            if (out.unnamed() && !(m_newMap = out.takeUnnamedFile())) {
                return failure(Cause::NewUnwritten, out.error().code);
            }
            return std::nullopt;
        case fileio::ChangeOutcome::ChangedByAnother:
            return failure(Cause::OriginalChanged);
        case fileio::ChangeOutcome::NotFlushed:
            return failure(Cause::NewNotFlushed, change.error.code);
        case fileio::ChangeOutcome::Busy:
        case fileio::ChangeOutcome::Failed:
            break;
    }
    return failure(out.sourceFailed() ? Cause::CopyUnreadable : Cause::NewUnwritten,
                   change.error.code);
}

// The text as measured; an entity file that another program changed since then is not written.
// written is false when the new map could not take it.
std::optional<RebuildFailure> Rebuild::writeText(fileio::SafeReplacement& out, bool& written) {
    fileio::IoError error;
    const auto write = [&out](const char* piece, std::size_t size) {
        return out.write(piece, size);
    };
    EntityTextLoad outcome = writeNewEntityText(m_entityBytes, m_textLength, write, error);
    // A change that kept the text's length still shows in the file's stamp.
    if (outcome == EntityTextLoad::Loaded && m_entityFile &&
        fileio::stampOfOpen(m_entityFile->fd()) != m_entityStamp) {
        outcome = EntityTextLoad::Changed;
    }
    written = outcome == EntityTextLoad::Loaded;
    switch (outcome) {
        case EntityTextLoad::Changed:
            return failure(Cause::EntitiesChanged);
        case EntityTextLoad::ReadFailed:
            return failure(Cause::EntitiesUnreadable, error.code);
        default:
            return std::nullopt;
    }
}

}  // namespace

RebuildOutcome RebuildBspWithEntities(const RebuildRequest& request, StatusSink& status) {
    return Rebuild(request, nullptr, {}, status).run();
}

RebuildOutcome RebuildBspWithEntityText(const RebuildRequest& request,
                                        const EntityTextInMemory& entityText, StatusSink& status) {
    return Rebuild(request, &entityText, {}, status).run();
}

RebuildOutcome RebuildBspInPlace(const RebuildRequest& request,
                                 const EntityTextInMemory& entityText,
                                 const std::optional<fileio::FileStamp>& originalAsRead,
                                 StatusSink& status) {
    RebuildRequest inPlace = request;
    inPlace.newBspPath = request.bspPath;
    const Destination overOriginal{true, originalAsRead};
    return Rebuild(inPlace, &entityText, overOriginal, status).run();
}

}  // namespace vantor::bsp
