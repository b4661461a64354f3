#pragma once

#include <cstdint>
#include <string>

namespace vantor::archive {

// Why an archive, or a member of it, could not be read or written. Nothing was changed.
struct ArchiveFailure {
    enum class Cause {
        Unopened,          // code: the archive file cannot be opened or locked
        NotAnArchive,      // detail: not a zip file at all
        Damaged,           // detail: its directory or a member does not read as the zip says
        UnsafeName,        // member: a name that would climb out of its folder
        NoSuchMember,      // member
        NotAFile,          // member: a folder entry
        Encrypted,         // member
        TooLarge,          // member, size, limit
        SizeLies,          // member, size: it unpacks to more or fewer bytes than it says
        MemoryFile,        // code: no file in memory could be made to hold the member
        Unwritten,         // code, detail: the new archive could not be written
        ChangedMeanwhile,  // another program changed the archive since it was read
        SameAsArchive,     // the new archive's path is the archive itself
        NotFlushed,        // code: renamed into place, but its folder could not be flushed
    };
    Cause cause = Cause::Unopened;
    std::string archive;  // the archive's path as the user gave it
    std::string member;
    std::string detail;
    int code = 0;
    std::int64_t size = 0;
    std::int64_t limit = 0;
};

// One sentence naming the archive (and the member), saying what is wrong and that nothing
// was changed.
std::string archiveFailureText(const ArchiveFailure& failure);

}  // namespace vantor::archive
