#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "archive/archive_failure.h"
#include "fileio/binary_file.h"

namespace vantor::archive {

struct ArchiveMember {
    std::uint64_t index = 0;
    std::string name;             // as stored
    std::int64_t size = 0;        // unpacked, as the archive gives it
    std::int64_t packedSize = 0;  // as stored in the archive
    bool folder = false;
};

enum class OpenFor {
    Reading,
    // The archive's lock is taken before it is read and held until a new archive has replaced
    // it, so that another command's change is never lost; a change by a program that takes no
    // lock is caught by the archive's stamp right before the rename.
    Change,
};

// A new content for one member when a new archive is written.
struct MemberReplacement {
    std::string member;
    const fileio::InputFile* content = nullptr;
};

// A .pk3 (zip) archive, read through the descriptor this object opened. Its members' names are
// only compared, never used as paths on disk. An archive whose directory does not hold together
// (damaged, members listed twice, a name that climbs out of its folder) is refused as a whole.
class Pk3Archive {
public:
    static std::variant<Pk3Archive, ArchiveFailure> open(const std::string& path,
                                                         OpenFor purpose = OpenFor::Reading);
    Pk3Archive(Pk3Archive&&) noexcept;
    Pk3Archive& operator=(Pk3Archive&&) noexcept;
    ~Pk3Archive();

    const std::string& path() const;
    const std::vector<ArchiveMember>& members() const;
    const ArchiveMember* find(std::string_view name) const;
    // Every map member, in the archive's order.
    std::vector<std::string> mapNames() const;
    // The bots' navigation file stored beside a map member, if there is one.
    std::optional<std::string> navigationFor(std::string_view mapName) const;

    // The member's bytes, unpacked into a file in memory that no path names, read only as far
    // as the size the archive gives for it: a member that would unpack to more than maxSize, or
    // that unpacks to another size than it says, or whose check sum does not match, is refused.
    // Safe to call from several threads at once.
    std::variant<fileio::InputFile, ArchiveFailure> unpack(std::string_view name,
                                                           std::int64_t maxSize) const;

    // Writes a new archive in which the named members hold their new content (a name the archive
    // lacks is added after its members) and every other member is copied as stored (its packed
    // bytes, name, time, comment, place). targetPath
    // empty: over this archive itself, which must have been opened for Change and must still be
    // as it was read. Either way the new archive is written beside its target and renamed over it
    // once complete and on disk. Afterwards this object is closed, whatever the outcome.
    std::optional<ArchiveFailure> writeWith(const std::vector<MemberReplacement>& replacements,
                                            const std::string& targetPath = {});

private:
    struct State;
    explicit Pk3Archive(std::unique_ptr<State> state);
    std::unique_ptr<State> m;
};

}  // namespace vantor::archive
