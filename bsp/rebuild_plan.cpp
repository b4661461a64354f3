/*
 * Works out where the bytes of the new map come from before any are written, and refuses an
 * original that would not survive it. planRebuild runs a Planner once: checkDirectory vets the
 * entries first, since the later steps index them and add up their lengths on trust, then the
 * placement picks one of two layouts. Both collect steps in m_steps and fill in the new directory
 * and the shift; the size is summed last. The original is read only to confirm that bytes to be
 * dropped or rewritten as zeros are zero.
 */
#include "bsp/rebuild_plan.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <vector>

namespace vantor::bsp {

namespace {

using Cause = RebuildFailure::Cause;

constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMinInt32 = std::numeric_limits<std::int32_t>::min();
// Kept apart from -1, which means all zeros, and from offsets, which are zero or more.
constexpr std::int64_t kReadFailed = -2;

// The old layout pads each lump to four bytes.
std::int64_t roundUp4(std::int64_t value) {
    // Adding 3 before the whole-number division rounds up: 9 gives 12 / 4 * 4 = 12, 12 gives 15 /
    // 4 * 4 = 12, and 0 stays 0.
    return (value + 3) / 4 * 4;
}

std::string lumpText(std::int32_t index, const BspLump& lump) {
    return "lump " + std::to_string(index) + " (offset " + std::to_string(lump.offset) +
           ", length " + std::to_string(lump.length) + ")";
}

// The detail completes a sentence that rebuildFailureText begins with the original's path, so it
// starts with a verb and ends with a full stop.
RebuildFailure layoutFailure(std::string detail) {
    RebuildFailure failure;
    failure.cause = Cause::OriginalLayout;
    failure.detail = std::move(detail);
    return failure;
}

// The first non-zero byte in [from, to) of the original, -1 when they are all zero, or
// kReadFailed with errno set.
std::int64_t firstNonZero(const fileio::InputFile& file, std::int64_t from, std::int64_t to) {
    std::vector<char> block(1 << 16);
    // An empty range reads nothing and counts as all zero. A read may return fewer bytes than
    // asked, so from advances by what came, not by the block size.
    while (from < to) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(to - from, static_cast<std::int64_t>(block.size())));
        const std::int64_t got = file.readAt(block.data(), want, from);
        if (got < 0) {
            return kReadFailed;
        }
        if (got == 0) {
            return from;  // the file ended early meanwhile: those bytes cannot be carried over
        }
        const char* const begin = block.data();
        const char* const end = begin + got;
        const char* const found = std::find_if(begin, end, [](char c) { return c != 0; });
        if (found != end) {
            return from + (found - block.data());
        }
        from += got;
    }
    return -1;
}

// Walks the original as the plan writes it, in the original's offsets, and collects the steps.
class Planner {
public:
    Planner(const fileio::InputFile& original, const BspDirectory& directory,
            const BspLayout& layout)
        : m_original(original),
          m_directory(directory),
          m_layout(layout),
          m_n(layout.numLumps),
          m_e(layout.entityLumpIndex),
          m_size(original.size()) {}

    // Serves one call, as the steps are moved out of m_steps at the end. After a refusal, plan may
    // be half filled and must not be used.
    std::optional<RebuildFailure> plan(std::int64_t newLength, RebuildPlan& plan) {
        if (auto problem = checkDirectory()) {
            return problem;
        }
        auto problem = m_layout.placement == LumpPlacement::DirectoryOrder
                           ? planInDirectoryOrder(newLength, plan)
                           : planAsStored(newLength, plan);
        if (problem) {
            return problem;
        }
        plan.size = m_layout.directoryEnd();
        for (const PlanStep& step : m_steps) {
            plan.size += step.length;
        }
        plan.steps = std::move(m_steps);
        return std::nullopt;
    }

private:
    const BspLump& lump(std::int32_t i) const { return m_directory[static_cast<std::size_t>(i)]; }

    RebuildFailure misplaced(std::int32_t i, std::int64_t expected) const {
        return layoutFailure("cannot be carried over byte for byte: " + lumpText(i, lump(i)) +
                             " is not where the rebuild puts it (offset " +
                             std::to_string(expected) +
                             "); its lumps are out of order, overlap or are not packed one after "
                             "the other.");
    }

    // The original's bytes in [from, to), which the plan drops or writes as zeros, must be zero.
    std::optional<RebuildFailure> zerosIn(std::int64_t from, std::int64_t to) const {
        const std::int64_t at = firstNonZero(m_original, from, to);
        if (at == kReadFailed) {
            RebuildFailure failure;
            failure.cause = Cause::OriginalUnreadable;
            failure.code = errno;
            return failure;
        }
        if (at >= 0) {
            return layoutFailure("holds bytes other than zero at offset " + std::to_string(at) +
                                 " between or after its lumps, which the rebuild would lose.");
        }
        return std::nullopt;
    }

    // The gap before lump i, from pos up to its offset, which the plan fills with zeros; after
    // it pos is at the lump.
    std::optional<RebuildFailure> gapBefore(std::int32_t i, std::int64_t& pos) {
        const std::int64_t to = lump(i).offset;
        // In these cases pos stays, and the caller's comparison of pos with the lump's offset
        // decides. With pos 110 and a lump at 112, two zeros are planned and pos becomes 112; were
        // it entry m_e + 1, pos would stay 110 and the lump would be refused as misplaced.
        if (to <= pos || i == 0 || i == m_e + 1) {
            return std::nullopt;
        }
        // Without this, the scan would meet the end of the file and report bytes other than zero
        // where there are none.
        if (to > m_size) {
            return layoutFailure("is damaged: its directory points past the end of the file.");
        }
        if (auto problem = zerosIn(pos, to)) {
            return problem;
        }
        m_steps.push_back({PlanStep::Kind::Zeros, 0, to - pos});
        pos = to;
        return std::nullopt;
    }

    // Plans the copy of lump i and moves pos past its bytes, without padding: that shows up as the
    // gap before the next lump. An empty lump is passed over with its offset unchecked.
    std::optional<RebuildFailure> copyAt(std::int32_t i, std::int64_t& pos) {
        const BspLump& l = lump(i);
        if (l.length == 0) {
            return std::nullopt;
        }
        if (auto problem = gapBefore(i, pos)) {
            return problem;
        }
        // Catches a lump that starts before pos, so overlaps or is out of order, as well as a gap
        // that gapBefore does not allow.
        if (pos != l.offset) {
            return misplaced(i, pos);
        }
        m_steps.push_back({PlanStep::Kind::Copy, l.offset, l.length});
        pos += l.length;
        return std::nullopt;
    }

    std::optional<RebuildFailure> checkDirectory() const;
    std::optional<RebuildFailure> planInDirectoryOrder(std::int64_t newLength, RebuildPlan& plan);
    std::optional<RebuildFailure> planAsStored(std::int64_t newLength, RebuildPlan& plan);
    // Entry i's offset moved by shift into the new directory.
    std::optional<RebuildFailure> move(std::int32_t i, std::int64_t shift, RebuildPlan& plan) const;

    const fileio::InputFile& m_original;
    const BspDirectory& m_directory;
    const BspLayout& m_layout;
    const std::int32_t m_n;
    const std::int32_t m_e;
    const std::int64_t m_size;
    std::vector<PlanStep> m_steps;
};

std::optional<RebuildFailure> Planner::checkDirectory() const {
    // Zero entries pass only in directory order, where the text then goes straight after the
    // directory; as stored, an entity entry is needed to tell where the text lies. The capacity
    // bounds keep later indexing within the directory.
    if (m_n < 0 || m_n > kDirectoryCapacity || m_e < 0 || m_e >= kDirectoryCapacity ||
        (m_n > 0 && m_e >= m_n) || (m_layout.placement == LumpPlacement::AsStored && m_n == 0)) {
        RebuildFailure failure;
        failure.cause = Cause::NotADirectory;
        return failure;
    }
    RebuildFailure cut;
    cut.cause = Cause::OriginalCutShort;
    if ((cut.cutShort = directoryCutShort(m_size, m_layout))) {
        return cut;
    }
    for (std::int32_t i = 0; i < m_n; ++i) {
        const BspLump& l = lump(i);
        // Tested first, because the padding and the sums that follow need lengths of zero or more.
        // An empty lump with a negative offset is let through below, as it has no bytes to copy.
        if (l.length < 0) {
            return layoutFailure("has a negative length in " + lumpText(i, l) + ".");
        }
        if (l.length > 0 && l.offset < 0) {
            return layoutFailure("is damaged: " + lumpText(i, l) + " lies outside the file of " +
                                 std::to_string(m_size) + " bytes.");
        }
        if ((cut.cutShort = lumpCutShort(m_size, i, l, i == m_e))) {
            return cut;
        }
    }
    return std::nullopt;
}

// Shifts the entry in the copied directory, so it must run after plan.directory is assigned and
// once per entry. The sum is made in 64 bits and tested before it is narrowed: 2147483000 moved by
// 1000 gives 2147484000, above the 32-bit limit of 2147483647.
std::optional<RebuildFailure> Planner::move(std::int32_t i, std::int64_t shift,
                                            RebuildPlan& plan) const {
    BspLump& moved = plan.directory[static_cast<std::size_t>(i)];
    const std::int64_t offset = std::int64_t{moved.offset} + shift;
    if (offset > kMaxInt32) {
        RebuildFailure failure;
        failure.cause = Cause::NewTooLarge;
        return failure;
    }
    if (offset < kMinInt32) {
        return layoutFailure("is damaged: " + lumpText(i, moved) + " cannot be moved by " +
                             std::to_string(shift) + " bytes.");
    }
    moved.offset = static_cast<std::int32_t>(offset);
    return std::nullopt;
}

// pos counts in the original's offsets throughout, even after the entity text, so that it can be
// compared with the old directory.
std::optional<RebuildFailure> Planner::planInDirectoryOrder(std::int64_t newLength,
                                                            RebuildPlan& plan) {
    std::int64_t pos = m_layout.directoryEnd();
    for (std::int32_t i = 0; i < m_e && i < m_n; ++i) {
        if (auto problem = copyAt(i, pos)) {
            return problem;
        }
    }
    // The entity lump: the new text in place of the old one, whose padding must be zeros. Even
    // an empty one keeps its offset, so it must lie where the text goes.
    const BspLump oldEntities = m_e < m_n ? lump(m_e) : BspLump{};
    if (m_e < m_n) {
        if (auto problem = gapBefore(m_e, pos)) {
            return problem;
        }
        if (pos != oldEntities.offset) {
            return misplaced(m_e, pos);
        }
        // For an offset of 1000 and a length of 10, bytes 1010 and 1011 are padding and pos
        // becomes 1012. The file may end at 1010, hence the min: only padding that exists is
        // scanned.
        const std::int64_t lumpEnd = std::int64_t{oldEntities.offset} + oldEntities.length;
        pos = oldEntities.offset + roundUp4(oldEntities.length);
        if (auto problem = zerosIn(lumpEnd, std::min(pos, m_size))) {
            return problem;
        }
    }
    // An old text of 10 bytes and a new one of 21 take 12 and 24 padded bytes, a shift of 12; a
    // shorter text can give a negative shift.
    const std::int64_t newPadded = roundUp4(newLength);
    m_steps.push_back({PlanStep::Kind::EntityText, 0, newPadded});
    plan.shift = newPadded - roundUp4(oldEntities.length);
    // The lumps after it move by the shift.
    for (std::int32_t i = m_e + 1; i < m_n; ++i) {
        if (auto problem = copyAt(i, pos)) {
            return problem;
        }
    }
    // What follows the last lump is not carried over.
    if (pos < m_size) {
        if (auto problem = zerosIn(pos, m_size)) {
            return problem;
        }
    }

    // Copied whole, so that what is not changed below stays as it was. The entity length is stored
    // without padding, and newLength must already fit in 32 bits.
    plan.directory = m_directory;
    if (m_n > 0) {
        plan.directory[static_cast<std::size_t>(m_e)].length = static_cast<std::int32_t>(newLength);
    }
    for (std::int32_t i = m_e + 1; i < m_n; ++i) {
        if (auto problem = move(i, plan.shift, plan)) {
            return problem;
        }
    }
    return std::nullopt;
}

std::optional<RebuildFailure> Planner::planAsStored(std::int64_t newLength, RebuildPlan& plan) {
    const BspLump old = lump(m_e);
    const std::int64_t start = old.offset;
    // A start before the directory's end would give the first copy a negative length.
    if (start < m_layout.directoryEnd() || start > m_size) {
        return layoutFailure("is damaged: " + lumpText(m_e, old) +
                             " does not lie between its directory and the end of the file of " +
                             std::to_string(m_size) + " bytes.");
    }
    // The old text's padding gives way to the new text's; when the file ends before the padding
    // would, the lump is its last piece and the new one goes unpadded too.
    const std::int64_t lumpEnd = start + old.length;
    // With a start of 1000 and a length of 10, the padded end is 1012. If the file ends at 1010,
    // paddedEnd becomes 1010 and a new text of 21 bytes stays 21, a shift of 11; otherwise it
    // takes 24, a shift of 12.
    std::int64_t paddedEnd = start + roundUp4(old.length);
    const bool padded = paddedEnd <= m_size;
    if (!padded) {
        paddedEnd = m_size;
    }
    if (auto problem = zerosIn(lumpEnd, paddedEnd)) {
        return problem;
    }
    for (std::int32_t i = 0; i < m_n; ++i) {
        const BspLump& other = lump(i);
        // The tested range includes the padding: with the text at 1000 and paddedEnd at 1012, a
        // lump at 1011 is refused and one at 1012 passes.
        if (i != m_e && other.length > 0 && other.offset < paddedEnd &&
            std::int64_t{other.offset} + other.length > start) {
            return layoutFailure("cannot be carried over byte for byte: " + lumpText(i, other) +
                                 " overlaps " + lumpText(m_e, old) + ", its entity lump.");
        }
        // The new directory is written over the old one, so a lump that lies in it would change.
        if (i != m_e && other.length > 0 && other.offset < m_layout.directoryEnd()) {
            return layoutFailure("cannot be carried over byte for byte: " + lumpText(i, other) +
                                 " overlaps its header and directory.");
        }
    }
    const std::int64_t newPadded = padded ? roundUp4(newLength) : newLength;
    plan.shift = newPadded - (paddedEnd - start);
    // Everything between the directory and the text goes over in one copy, including gaps and
    // bytes that no entry names, so none of it has to be zero.
    if (start > m_layout.directoryEnd()) {
        m_steps.push_back(
            {PlanStep::Kind::Copy, m_layout.directoryEnd(), start - m_layout.directoryEnd()});
    }
    m_steps.push_back({PlanStep::Kind::EntityText, 0, newPadded});
    if (paddedEnd < m_size) {
        m_steps.push_back({PlanStep::Kind::Copy, paddedEnd, m_size - paddedEnd});
    }
    plan.directory = m_directory;
    plan.directory[static_cast<std::size_t>(m_e)].length = static_cast<std::int32_t>(newLength);
    for (std::int32_t i = 0; i < m_n; ++i) {
        // Entries may lie in any order here, so the offset decides which ones move, not the index.
        if (i != m_e && lump(i).offset > start) {
            if (auto problem = move(i, plan.shift, plan)) {
                return problem;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::variant<RebuildPlan, RebuildFailure> planRebuild(const fileio::InputFile& original,
                                                      const BspDirectory& directory,
                                                      const BspLayout& layout,
                                                      std::int64_t newLength) {
    RebuildPlan plan;
    if (auto refusal = Planner(original, directory, layout).plan(newLength, plan)) {
        return *refusal;
    }
    return plan;
}

}  // namespace vantor::bsp
