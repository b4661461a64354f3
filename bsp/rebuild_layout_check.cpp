/*
 * Decides, without writing, whether a rebuild would keep a map's bytes apart from its old entity
 * text. checkRebuildLayout tests the lump count and index, then the file size and lump bounds, and
 * then follows a writing position, pos, through the lumps before, at and after the entity lump.
 * Lumps with content must start exactly at pos, and stretches that the rebuild fills or drops must
 * hold zeros. The walk depends on the earlier checks for valid indexes and lengths. The first
 * problem found is returned as complete status text.
 */
#include "bsp/rebuild_layout_check.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace vantor::bsp {

namespace {

constexpr const char* kNothingWritten = " Nothing was written.";

// 5 gives 8 and 8 stays 8. Lengths are checked to be non-negative before they come here.
std::int64_t roundUp4(std::int64_t value) {
    return (value + 3) / 4 * 4;
}

std::string lumpText(std::int32_t index, const BspLump& lump) {
    return "lump " + std::to_string(index) + " (offset " + std::to_string(lump.offset) +
           ", length " + std::to_string(lump.length) + ")";
}

// Differs from every file offset and from -1, which means that no such byte was found.
constexpr std::int64_t kReadFailed = -2;

// The first non-zero byte in [from, to) of the original, -1 when they are all zero, or
// kReadFailed with errno set.
std::int64_t firstNonZero(const fileio::InputFile& file, std::int64_t from, std::int64_t to) {
    std::vector<char> block(1 << 16);
    // An empty or reversed range reads nothing and counts as all zero, so callers need not test
    // for it.
    while (from < to) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(to - from, static_cast<std::int64_t>(block.size())));
        const std::int64_t got = file.readAt(block.data(), want, from);
        if (got < 0) {
            return kReadFailed;
        }
        if (got == 0) {
            return from;  // the file was cut short: those bytes cannot be carried over
        }
        for (std::int64_t i = 0; i < got; ++i) {
            if (block[static_cast<std::size_t>(i)] != 0) {
                return from + i;
            }
        }
        // A short read is not the end: after 100 of 300 bytes the next turn asks for the other
        // 200.
        from += got;
    }
    return -1;
}

}  // namespace

std::optional<std::string> checkRebuildLayout(const fileio::InputFile& original,
                                              const BspDirectory& directory, std::int32_t numLumps,
                                              std::int32_t entityLumpIndex) {
    const std::int64_t size = original.size();
    const std::int32_t n = numLumps;
    const std::int32_t e = entityLumpIndex;
    const std::string name = "The original BSP file [" + original.path() + "]";

    // With no lumps, an entity index within capacity is accepted; otherwise it must name an
    // existing entry, so 19 lumps with index 19 are refused.
    if (n < 0 || n > kDirectoryCapacity || e < 0 || e >= kDirectoryCapacity || (n > 0 && e >= n)) {
        return "The lump count " + std::to_string(n) + " and entity lump index " +
               std::to_string(e) + " do not describe a directory." + kNothingWritten;
    }
    // The directory must lie wholly inside the file before its entries can mean anything.
    if (size < directoryEnd(n)) {
        return name + " is shorter than its header and lump directory (" + std::to_string(size) +
               " of " + std::to_string(directoryEnd(n)) + " bytes)." + kNothingWritten;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        const BspLump& lump = directory[static_cast<std::size_t>(i)];
        if (lump.length < 0) {
            return name + " has a negative length in " + lumpText(i, lump) + "." + kNothingWritten;
        }
        // Empty lumps may have any offset, as no bytes are read for them. The sum is made in 64
        // bits so that it cannot overflow, and a lump may end exactly at the file's end.
        if (lump.length > 0 &&
            (lump.offset < 0 || std::int64_t{lump.offset} + lump.length > size)) {
            return name + " is damaged: " + lumpText(i, lump) + " lies outside the file of " +
                   std::to_string(size) + " bytes." + kNothingWritten;
        }
    }

    auto misplaced = [&](std::int32_t i, std::int64_t expected) {
        return name + " cannot be carried over byte for byte: " +
               lumpText(i, directory[static_cast<std::size_t>(i)]) +
               " is not where the rebuild puts it (offset " + std::to_string(expected) +
               "); its lumps are out of order, overlap or are not packed one after the other." +
               kNothingWritten;
    };
    auto lostBytes = [&](std::int64_t at) {
        return name + " holds bytes other than zero at offset " + std::to_string(at) +
               " between or after its lumps, which the rebuild would lose." + kNothingWritten;
    };
    auto zerosIn = [&](std::int64_t from, std::int64_t to) -> std::optional<std::string> {
        const std::int64_t at = firstNonZero(original, from, to);
        if (at == kReadFailed) {
            return "Could not read the original BSP file [" + original.path() +
                   "]: " + fileio::systemMessage(errno) + "." + kNothingWritten;
        }
        if (at >= 0) {
            return lostBytes(at);
        }
        return std::nullopt;
    };
    // Zeros are written over [from, to); the original must hold zeros there too.
    auto checkZeros = [&](std::int64_t from, std::int64_t to) -> std::optional<std::string> {
        if (to > size) {
            return name + " is damaged: its directory points past the end of the file." +
                   kNothingWritten;
        }
        return zerosIn(from, to);
    };

    // Follow the rebuild's writing position, in the original's offsets.
    std::int64_t pos = directoryEnd(n);
    // i + 1 is at most e, so the next entry exists, and the last turn brings pos up to the entity
    // lump's offset.
    for (std::int32_t i = 0; i < e && i < n; ++i) {
        const BspLump& lump = directory[static_cast<std::size_t>(i)];
        if (lump.length > 0) {
            if (pos != lump.offset) {
                return misplaced(i, pos);
            }
            pos += lump.length;
        }
        // The rebuild pads up to the next entry's offset taken as unsigned.
        const auto next = static_cast<std::int64_t>(
            static_cast<std::uint32_t>(directory[static_cast<std::size_t>(i + 1)].offset));
        // From pos 100, a lump of length 10 followed by one at 112 leaves bytes 110 and 111 to be
        // zero, and pos becomes 112. If the next offset is below pos, pos stays, and a next lump
        // with content is then refused as misplaced.
        if (next > pos) {
            if (auto problem = checkZeros(pos, next)) {
                return problem;
            }
            pos = next;
        }
    }
    if (e < n) {
        const BspLump& entities = directory[static_cast<std::size_t>(e)];
        // Checked even when the old lump is empty, because the new text goes to this place.
        if (pos != entities.offset) {
            return misplaced(e, pos);
        }
        // The old lump's own padding is replaced with the new lump's, so it must be zeros, and
        // the next lump must follow it.
        const std::int64_t lumpEnd = std::int64_t{entities.offset} + std::max(entities.length, 0);
        // With offset 200 and length 5, pos becomes 208 and bytes 205 to 207 must be zero. The
        // file may end before that padding does, hence the smaller of pos and size.
        pos = entities.offset + roundUp4(entities.length);
        if (auto problem = zerosIn(lumpEnd, std::min(pos, size))) {
            return problem;
        }
    } else {
        // Without lumps, the final check covers everything behind the directory.
        pos = directoryEnd(n);
    }
    for (std::int32_t i = e + 1; i < n; ++i) {
        const BspLump& lump = directory[static_cast<std::size_t>(i)];
        if (lump.length > 0 && pos != lump.offset) {
            return misplaced(i, pos);
        }
        pos += lump.length;
        if (i + 1 < n) {
            // Measured from this entry's own end, not from pos, which can differ when the lump is
            // empty. A lump at 300 of length 10 with the next at 312 gives a gap of 2.
            const std::int64_t gap =
                std::int64_t{directory[static_cast<std::size_t>(i + 1)].offset} - lump.offset -
                lump.length;
            if (gap > 0) {
                if (auto problem = checkZeros(pos, pos + gap)) {
                    return problem;
                }
                pos += gap;
            }
        }
    }
    // These bytes are dropped by the rebuild, so zeros are the one content that may stand here.
    if (pos < size) {
        return zerosIn(pos, size);
    }
    return std::nullopt;
}

}  // namespace vantor::bsp
