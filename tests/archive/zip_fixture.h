#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace vantor::test {

// One member of an archive made for a test.
struct ZipFixtureMember {
    ZipFixtureMember(std::string memberName, std::string content, bool deflate = true,
                     std::time_t time = 1000000000, std::string memberComment = {})
        : name(std::move(memberName)),
          bytes(std::move(content)),
          deflated(deflate),
          mtime(time),
          comment(std::move(memberComment)) {}

    std::string name;
    std::string bytes;
    bool deflated;
    std::time_t mtime;  // 2001 by default, an even second as zip stores them
    std::string comment;
};

// Writes an archive with libzip, members in the given order; a name ending in "/" is a folder.
void writeZip(const std::string& path, const std::vector<ZipFixtureMember>& members,
              const std::string& archiveComment = {});

// What an archive holds as stored, member by member: name, time, comment, method, CRC, sizes
// and the packed bytes themselves; the archive's comment last.
struct StoredMember {
    std::string name;
    std::time_t mtime = 0;
    std::string comment;
    int method = 0;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::string packed;
    bool operator==(const StoredMember&) const = default;
};
struct StoredArchive {
    std::vector<StoredMember> members;
    std::string comment;
};
StoredArchive readStored(const std::string& path);
// The member's bytes unpacked, read by libzip on its own.
std::string unpackedMember(const std::string& path, const std::string& name);

}  // namespace vantor::test
