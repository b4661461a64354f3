/*
 * Writes archives for tests and reads them back through libzip alone, so that the archive code can
 * be checked by a reader it has no part in. One function builds an archive from a list of members,
 * one takes each entry as it is stored without inflating it, and one inflates a single entry. They
 * share no state: each opens the path anew.
 */
#include "tests/archive/zip_fixture.h"

#include <zip.h>

#include <gtest/gtest.h>

namespace vantor::test {

// Returns void because ASSERT needs it; a failed ASSERT leaves this function but not the calling
// test.
void writeZip(const std::string& path, const std::vector<ZipFixtureMember>& members,
              const std::string& archiveComment) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << error;
    for (const ZipFixtureMember& member : members) {
        zip_int64_t index = 0;
        // zip_dir_add puts the closing slash on by itself, so "maps/" is passed as "maps".
        if (!member.name.empty() && member.name.back() == '/') {
            index = zip_dir_add(zip, member.name.substr(0, member.name.size() - 1).c_str(),
                                ZIP_FL_ENC_RAW);
        } else {
            // The last argument 0 leaves the bytes with the caller. libzip reads them in
            // zip_close, so members must stay alive and unchanged until then.
            zip_source_t* source =
                zip_source_buffer(zip, member.bytes.data(), member.bytes.size(), 0);
            index = zip_file_add(zip, member.name.c_str(), source, ZIP_FL_ENC_RAW);
            ASSERT_GE(index, 0) << zip_strerror(zip);
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                     member.deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
        ASSERT_GE(index, 0) << zip_strerror(zip);
        zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), member.mtime, 0);
        if (!member.comment.empty()) {
            // The length is passed in 16 bits, so a comment must not exceed 65535 bytes.
            zip_file_set_comment(zip, static_cast<zip_uint64_t>(index), member.comment.data(),
                                 static_cast<zip_uint16_t>(member.comment.size()), 0);
        }
    }
    if (!archiveComment.empty()) {
        zip_set_archive_comment(zip, archiveComment.data(),
                                static_cast<zip_uint16_t>(archiveComment.size()));
    }
    // Until here the entries are only queued; zip_close reads the sources and writes the file, so
    // errors from either show up now.
    ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

// If the archive does not open, the test is marked as failed and the result is empty.
StoredArchive readStored(const std::string& path) {
    StoredArchive stored;
    int error = 0;
    // ZIP_CHECKCONS adds stricter consistency checks, so an archive that fails them does not open
    // at all.
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    EXPECT_NE(zip, nullptr) << path << ": " << error;
    if (!zip) {
        return stored;
    }
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_index(zip, index, ZIP_FL_ENC_RAW, &st);
        StoredMember member;
        member.name = st.name;
        member.mtime = st.mtime;
        member.method = st.comp_method;
        member.crc = st.crc;
        member.size = st.size;
        zip_uint32_t length = 0;
        if (const char* comment = zip_file_get_comment(zip, index, &length, ZIP_FL_ENC_RAW)) {
            member.comment.assign(comment, length);
        }
        // ZIP_FL_COMPRESSED hands out the entry's data without inflating it, hence a buffer of
        // comp_size and not size.
        if (zip_file_t* file = zip_fopen_index(zip, index, ZIP_FL_COMPRESSED)) {
            std::string packed(st.comp_size, '\0');
            const zip_int64_t got = zip_fread(file, packed.data(), packed.size());
            // zip_fread gives -1 on error; that leaves an empty string, and a short read leaves
            // just the bytes that came.
            packed.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            member.packed = packed;
            zip_fclose(file);
        }
        stored.members.push_back(member);
    }
    int length = 0;
    if (const char* comment = zip_get_archive_comment(zip, &length, ZIP_FL_ENC_RAW)) {
        stored.comment.assign(comment, static_cast<std::size_t>(length));
    }
    // Frees the handle without writing anything to the file.
    zip_discard(zip);
    return stored;
}

// A name that is not in the archive gives an empty string, the same as a member without content.
std::string unpackedMember(const std::string& path, const std::string& name) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    EXPECT_NE(zip, nullptr) << path;
    if (!zip) {
        return {};
    }
    std::string bytes;
    zip_stat_t st;
    if (zip_stat(zip, name.c_str(), 0, &st) == 0) {
        if (zip_file_t* file = zip_fopen(zip, name.c_str(), 0)) {
            bytes.resize(st.size);
            zip_fread(file, bytes.data(), bytes.size());
            zip_fclose(file);
        }
    }
    zip_discard(zip);
    return bytes;
}

}  // namespace vantor::test
