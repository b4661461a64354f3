/*
 * Opens a zip archive through libzip, lists its members, unpacks single members into memory files
 * and writes changed copies. open() gathers in one State the file, the ZipIoSource libzip reads it
 * through, the libzip handle and the member list that the lookups search. unpack() judges the
 * listed sizes first, then reads under State's mutex. writeWith() takes State out of the object,
 * gives libzip a source for each replacement and has zip_close() write through the same
 * ZipIoSource into a SafeReplacement.
 */
#include "archive/pk3_archive.h"

#include <sys/mman.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>

#include "archive/archive_path.h"
#include "archive/member_names.h"
#include "archive/piece_deflate.h"
#include "archive/zip_io_source.h"
#include "fileio/file_identity.h"
#include "fileio/file_lock.h"
#include "fileio/paths.h"
#include "fileio/processors.h"
#include "fileio/safe_replacement.h"
#include "fileio/unique_fd.h"

namespace vantor::archive {

namespace {

using Cause = ArchiveFailure::Cause;

// Deflate cannot pack more than about 1032 bytes into one; a member that claims more is lying.
constexpr std::int64_t kMaxDeflateRatio = 1032;
constexpr std::size_t kUnpackBlock = 1 << 20;
// zlib's own default: what zip(1) packs with, several times faster than the best level.
constexpr int kDeflateLevel = 6;

// A changed member is packed on several threads; past four, each adds its memory (about 400 KiB)
// and no speed: the unpacking and the copy of the archive take the rest of the time.
unsigned packingThreads() {
    // With 2 processors this gives 2 threads, with 16 it gives 4.
    return std::min(fileio::processorsForThisThread(), 4u);
}
constexpr zip_uint16_t kExtendedTimeStamp = 0x5455;

ArchiveFailure failure(Cause cause, const std::string& archive, const std::string& member = {},
                       std::string detail = {}, int code = 0) {
    ArchiveFailure f;
    f.cause = cause;
    f.archive = archive;
    f.member = member;
    f.detail = std::move(detail);
    f.code = code;
    return f;
}

// The result is a copy, so it outlives a later zip_error_fini(). The cast matters because
// tolower() is undefined for a negative char.
std::string zipErrorText(zip_error_t* error) {
    const char* text = zip_error_strerror(error);
    std::string lower = text ? text : "unknown error";
    if (!lower.empty()) {
        lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
    }
    return lower;
}

}  // namespace

// State keeps its address when a Pk3Archive is moved, which is needed because ZipIoSource refers
// to file and libzip points to the ZipIoSource. Members are destroyed in reverse order, so file
// must stay declared before io, and packed before replacementIo.
struct Pk3Archive::State {
    std::string path;
    std::optional<fileio::InputFile> file;
    std::optional<fileio::FileStamp> stamp;  // when opened for Change
    bool forChange = false;
    std::unique_ptr<ZipIoSource> io;
    zip_t* zip = nullptr;
    std::vector<ArchiveMember> members;
    std::vector<std::unique_ptr<PackedBytes>> packed;  // read by replacementIo
    std::vector<std::unique_ptr<ZipIoSource>> replacementIo;
    mutable std::mutex reading;  // libzip's archive object takes one reader at a time

    // This body runs before the members are destroyed, so the ZipIoSource objects still exist when
    // zip_discard() frees the sources built on them.
    ~State() {
        if (zip) {
            zip_discard(zip);
        }
    }
};

Pk3Archive::Pk3Archive(std::unique_ptr<State> state) : m(std::move(state)) {}
// Deleting State needs its full definition, so these are defaulted here and not in the header. A
// moved-from object has a null m.
Pk3Archive::Pk3Archive(Pk3Archive&&) noexcept = default;
Pk3Archive& Pk3Archive::operator=(Pk3Archive&&) noexcept = default;
Pk3Archive::~Pk3Archive() = default;

std::variant<Pk3Archive, ArchiveFailure> Pk3Archive::open(const std::string& path,
                                                          OpenFor purpose) {
    auto state = std::make_unique<State>();
    state->path = path;
    state->forChange = purpose == OpenFor::Change;
    fileio::IoError error;
    if (state->forChange) {
        fileio::FileStamp stamp;
        if (fileio::lockForChange(path, state->file, stamp, error) != fileio::ChangeLock::Locked) {
            return failure(Cause::Unopened, path, {}, {}, error.code);
        }
        state->stamp = stamp;
    } else if (!(state->file = fileio::InputFile::open(path, &error))) {
        return failure(Cause::Unopened, path, {}, {}, error.code);
    }

    state->io = std::make_unique<ZipIoSource>(*state->file, state->forChange);
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source = state->io->makeSource(&zipError);
    if (!source) {
        const std::string text = zipErrorText(&zipError);
        zip_error_fini(&zipError);
        return failure(Cause::Damaged, path, {}, text);
    }
    // The consistency checks refuse a central directory that disagrees with the members' own
    // headers, and names listed twice.
    const int flags = ZIP_CHECKCONS | (state->forChange ? 0 : ZIP_RDONLY);
    // On success the archive owns source; on failure it stays ours, hence the zip_source_free()
    // below.
    state->zip = zip_open_from_source(source, flags, &zipError);
    if (!state->zip) {
        const int code = zip_error_code_zip(&zipError);
        const int systemCode = zip_error_code_system(&zipError);
        const std::string text = zipErrorText(&zipError);
        zip_error_fini(&zipError);
        zip_source_free(source);
        // ZIP_ER_READ means that reading failed, not that the archive is bad, so it becomes
        // Unopened with the errno that ZipIoSource::run() recorded.
        if (code == ZIP_ER_READ) {
            return failure(Cause::Unopened, path, {}, {}, systemCode);
        }
        return failure(code == ZIP_ER_NOZIP ? Cause::NotAnArchive : Cause::Damaged, path, {}, text);
    }
    zip_error_fini(&zipError);

    const zip_int64_t count = zip_get_num_entries(state->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // ZIP_FL_ENC_RAW gives the name's bytes as stored, without conversion to UTF-8, so later
        // comparisons are byte for byte.
        if (zip_stat_index(state->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME)) {
            return failure(Cause::Damaged, path, {}, zipErrorText(zip_get_error(state->zip)));
        }
        ArchiveMember member;
        member.index = static_cast<std::uint64_t>(i);
        member.name = st.name;
        member.size = static_cast<std::int64_t>(st.size);
        member.packedSize = static_cast<std::int64_t>(st.comp_size);
        // A trailing slash marks a folder: "maps/" is one, "maps/a.bsp" is not. The empty() test
        // guards back().
        member.folder = !member.name.empty() && member.name.back() == '/';
        if (isUnsafeMemberName(member.name)) {
            return failure(Cause::UnsafeName, path, member.name);
        }
        state->members.push_back(std::move(member));
    }
    return Pk3Archive(std::move(state));
}

const std::string& Pk3Archive::path() const {
    return m->path;
}

const std::vector<ArchiveMember>& Pk3Archive::members() const {
    return m->members;
}

// Linear search for an exact, case-sensitive match. The pointer goes into State's list, so
// writeWith() leaves it dangling.
const ArchiveMember* Pk3Archive::find(std::string_view name) const {
    const auto it = std::find_if(m->members.begin(), m->members.end(),
                                 [&](const ArchiveMember& member) { return member.name == name; });
    return it == m->members.end() ? nullptr : &*it;
}

std::vector<std::string> Pk3Archive::mapNames() const {
    std::vector<std::string> names;
    for (const ArchiveMember& member : m->members) {
        if (!member.folder && isMapMemberName(member.name)) {
            names.push_back(member.name);
        }
    }
    return names;
}

std::optional<std::string> Pk3Archive::navigationFor(std::string_view mapName) const {
    std::vector<std::string> names;
    for (const ArchiveMember& member : m->members) {
        if (!member.folder) {
            names.push_back(member.name);
        }
    }
    return navigationMemberFor(mapName, names);
}

std::variant<fileio::InputFile, ArchiveFailure> Pk3Archive::unpack(std::string_view name,
                                                                   std::int64_t maxSize) const {
    const std::string memberName(name);
    const ArchiveMember* member = find(name);
    if (!member) {
        return failure(Cause::NoSuchMember, m->path, memberName);
    }
    if (member->folder) {
        return failure(Cause::NotAFile, m->path, memberName);
    }
    if (member->size > maxSize) {
        ArchiveFailure f = failure(Cause::TooLarge, m->path, memberName);
        f.size = member->size;
        f.limit = maxSize;
        return f;
    }
    auto sizeLies = [&] {
        ArchiveFailure f = failure(Cause::SizeLies, m->path, memberName);
        f.size = member->size;
        return f;
    };

    // The checks above need no lock, since the member list does not change after open(). The lock
    // lasts to the return, so threads unpack one after another.
    std::lock_guard<std::mutex> hold(m->reading);
    zip_stat_t st;
    if (zip_stat_index(m->zip, member->index, 0, &st) != 0) {
        return failure(Cause::Damaged, m->path, memberName, zipErrorText(zip_get_error(m->zip)));
    }
    // This comes before the size test because encryption adds bytes: a stored member of 100 bytes
    // takes 112 under the traditional zip cipher and would seem to lie about its size.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        return failure(Cause::Encrypted, m->path, memberName);
    }
    // A stored member must take exactly its own size. For a deflated one the extra 1 leaves slack:
    // 10 packed bytes may claim up to 11 * 1032 = 11352, and 11353 is refused before anything is
    // unpacked.
    if ((st.valid & ZIP_STAT_COMP_METHOD) &&
        ((st.comp_method == ZIP_CM_STORE && member->packedSize != member->size) ||
         (st.comp_method == ZIP_CM_DEFLATE &&
          member->size > (member->packedSize + 1) * kMaxDeflateRatio))) {
        return sizeLies();
    }

    // The memory file goes away with its last descriptor, so UniqueFd frees it on each early
    // return below.
    fileio::UniqueFd memory(::memfd_create("vantor-archive-member", MFD_CLOEXEC));
    if (!memory.valid()) {
        ArchiveFailure f = failure(Cause::MemoryFile, m->path, memberName);
        f.code = errno;
        return f;
    }
    zip_file_t* file = zip_fopen_index(m->zip, member->index, 0);
    if (!file) {
        zip_error_t* error = zip_get_error(m->zip);
        const int code = zip_error_code_zip(error);
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP) {
            return failure(Cause::Encrypted, m->path, memberName);
        }
        return failure(Cause::Damaged, m->path, memberName, zipErrorText(error));
    }
    std::vector<char> block(kUnpackBlock);
    std::int64_t total = 0;
    // An error is kept here instead of returned from inside the loop, so that zip_fclose() runs
    // however the loop ends.
    std::optional<ArchiveFailure> failed;
    // One byte more than the member says it holds is asked for, to catch a size that lies
    // without ever unpacking more than that.
    while (!failed) {
        // At least 1 byte is asked for, as total never passes size here. With size 1048576 the
        // first pass asks for 1048576 bytes and the second for 1: getting 0 is the normal end,
        // getting 1 proves the size wrong. Meeting the end also makes libzip compare the check
        // sum.
        const auto wanted = static_cast<zip_uint64_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(block.size()), member->size + 1 - total));
        const zip_int64_t got = zip_fread(file, block.data(), wanted);
        if (got < 0) {
            zip_error_t* error = zip_file_get_error(file);
            // libzip reports a length that disagrees with the directory as ZIP_ER_INCONS; a wrong
            // check sum is ZIP_ER_CRC and so becomes Damaged.
            failed = zip_error_code_zip(error) == ZIP_ER_INCONS
                         ? sizeLies()
                         : failure(Cause::Damaged, m->path, memberName, zipErrorText(error));
            break;
        }
        if (got == 0) {
            break;
        }
        total += got;
        if (total > member->size) {
            failed = sizeLies();
            break;
        }
        if (!fileio::writeAll(memory.get(), block.data(), static_cast<std::size_t>(got))) {
            ArchiveFailure f = failure(Cause::MemoryFile, m->path, memberName);
            f.code = errno;
            failed = f;
        }
    }
    zip_fclose(file);
    if (failed) {
        return *failed;
    }
    // The loop has caught any surplus, so a difference here means the member ended early.
    if (total != member->size) {
        return sizeLies();
    }
    fileio::IoError error;
    auto unpacked =
        fileio::InputFile::adopt(std::move(memory), memberPathText(m->path, memberName), &error);
    if (!unpacked) {
        ArchiveFailure f = failure(Cause::MemoryFile, m->path, memberName);
        f.code = error.code;
        return f;
    }
    return std::move(*unpacked);
}

std::optional<ArchiveFailure> Pk3Archive::writeWith(
    const std::vector<MemberReplacement>& replacements, const std::string& targetPath) {
    // Emptying m first closes the object on each path: state is destroyed at whichever return is
    // taken, and the accessors must not be called afterwards.
    std::unique_ptr<State> state = std::move(m);
    const bool inPlace = targetPath.empty();
    const std::string target = inPlace ? state->path : targetPath;
    // libzip writes through the source it read the archive with, which only a change makes
    // writable.
    if (!state->forChange) {
        return failure(Cause::Unwritten, target, {}, "the archive was opened only for reading");
    }
    // A new archive written over the one it copies from would be read while it is replaced.
    if (!inPlace) {
        const auto identity = fileio::identityOf(target);
        if (identity && *identity == state->file->identity()) {
            return failure(Cause::SameAsArchive, target);
        }
    }

    for (const MemberReplacement& replacement : replacements) {
        // The list does not grow as names are added, so a new name given twice counts as an
        // addition both times, and zip_file_add() without ZIP_FL_OVERWRITE refuses the second.
        const auto it = std::find_if(
            state->members.begin(), state->members.end(),
            [&](const ArchiveMember& member) { return member.name == replacement.member; });
        const bool adding = it == state->members.end();
        if (adding && isUnsafeMemberName(replacement.member)) {
            return failure(Cause::UnsafeName, state->path, replacement.member);
        }
        zip_stat_t st;
        // For an addition st keeps no valid bits, so method starts as ZIP_CM_STORE although pack
        // is true.
        zip_stat_init(&st);
        if (!adding) {
            zip_stat_index(state->zip, it->index, 0, &st);
        }
        // A member stored unpacked stays so; a packed one (and a new one) is packed again, by
        // deflate at zlib's usual level, unless packing would make it larger, as zip(1) does.
        const bool pack =
            adding || ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE);
        zip_int32_t method = (st.valid & ZIP_STAT_COMP_METHOD)
                                 ? static_cast<zip_int32_t>(st.comp_method)
                                 : ZIP_CM_STORE;
        auto io = std::make_unique<ZipIoSource>(*replacement.content, false);
        if (pack) {
            auto packed = deflateInPieces(*replacement.content, fileio::folderOf(target),
                                          memberPathText(target, replacement.member), kDeflateLevel,
                                          packingThreads());
            if (auto* error = std::get_if<fileio::IoError>(&packed)) {
                return failure(Cause::Unwritten, target, {}, {}, error->code);
            }
            auto& bytes = std::get<PackedBytes>(packed);
            method = ZIP_CM_STORE;
            // Packing must save at least one byte: 1000 bytes packed to 999 stay packed, but
            // packed to 1000 they are stored raw through the io made above.
            if (bytes.packed.size() < bytes.size) {
                // Each PackedBytes has its own allocation because the ZipIoSource refers to
                // kept.packed, which must not move when the vector grows.
                state->packed.push_back(std::make_unique<PackedBytes>(std::move(bytes)));
                const PackedBytes& kept = *state->packed.back();
                io = std::make_unique<ZipIoSource>(kept.packed, false);
                io->describePacked(kept.size, kept.crc);
                // The default method takes the packed bytes as they come.
                method = ZIP_CM_DEFAULT;
            }
        }
        zip_error_t zipError;
        zip_error_init(&zipError);
        zip_source_t* source = io->makeSource(&zipError);
        // A member the archive lacks (a map written under a new name) comes after the others.
        const zip_int64_t index =
            !source  ? -1
            : adding ? zip_file_add(state->zip, replacement.member.c_str(), source, 0)
            : zip_file_replace(state->zip, it->index, source, 0) == 0
                ? static_cast<zip_int64_t>(it->index)
                : -1;
        // libzip owns source only once the add or replace succeeds; otherwise it is freed here,
        // while io still exists to answer the callback.
        if (index < 0) {
            const std::string text =
                source ? zipErrorText(zip_get_error(state->zip)) : zipErrorText(&zipError);
            if (source) {
                zip_source_free(source);
            }
            zip_error_fini(&zipError);
            return failure(Cause::Unwritten, target, {}, text);
        }
        zip_error_fini(&zipError);
        const auto at = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(state->zip, at, method, 0);
        // New content is dated now, as any file written now is; the extended time stamp that
        // archivers add beside the zip's own would still give the old time, so it goes.
        zip_file_set_mtime(state->zip, at, std::time(nullptr), 0);
        zip_file_extra_field_delete_by_id(state->zip, at, kExtendedTimeStamp, ZIP_EXTRA_FIELD_ALL,
                                          ZIP_FL_CENTRAL | ZIP_FL_LOCAL);
        // libzip keeps a pointer to io and reads the content in zip_close(), so io must outlive
        // this pass. For the same reason the caller's InputFile must last until this method
        // returns.
        state->replacementIo.push_back(std::move(io));
    }

    fileio::SafeReplacement out;
    if (!out.begin(target, inPlace ? fileio::TargetLock::HeldByCaller : fileio::TargetLock::Take)) {
        return failure(Cause::Unwritten, target, {}, {}, out.error().code);
    }
    // The target may have changed between the first check and begin(), so its identity is compared
    // again.
    if (!inPlace && out.targetIdentity() && *out.targetIdentity() == state->file->identity()) {
        out.abandon();
        return failure(Cause::SameAsArchive, target);
    }
    // This must come before zip_close(), whose BEGIN_WRITE command fails while the source has no
    // output.
    state->io->writeTo(&out);
    // zip_close() does the writing: it copies the untouched members and reads the replacements. If
    // it fails the handle stays open, and State's destructor discards it.
    if (zip_close(state->zip) != 0) {
        const std::string text = zipErrorText(zip_get_error(state->zip));
        const int code = out.failed() ? out.error().code : 0;
        out.abandon();
        return failure(Cause::Unwritten, target, {}, code > 0 ? std::string() : text, code);
    }
    // A successful zip_close() has freed the handle; discarding it again in State's destructor
    // would be a double free.
    state->zip = nullptr;
    const bool committed = inPlace ? out.commitIfUnchanged(*state->stamp) : out.commit();
    // Tested before committed, so that another program's change is not reported as a plain write
    // failure.
    if (out.changedMeanwhile()) {
        return failure(Cause::ChangedMeanwhile, target);
    }
    if (!committed) {
        // The new archive is already in place here and only the flush failed, so there is nothing
        // to abandon.
        if (out.replaced()) {
            return failure(Cause::NotFlushed, target, {}, {}, out.error().code);
        }
        out.abandon();
        return failure(Cause::Unwritten, target, {}, {}, out.error().code);
    }
    return std::nullopt;
}

}  // namespace vantor::archive
