#include "batch/entity_diff.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "batch/sequence_alignment.h"

namespace vantor::batch {

namespace {

std::string_view classnameOf(const DiffSide& side, std::size_t index) {
    return side.valueOf(index, "classname");
}

// How far ahead a removed or an added entity looks for a partner of its classname.
constexpr std::uint32_t kPairingWindow = 8;

// One stretch that differs: the removed entities of a and the added ones of b, walked side by
// side. Entities of one classname that face each other make a changed one; when they do not,
// the side whose partner lies nearer (within a few entities) gives up the entities before it,
// so that an entity slipped in or left out does not stop the rest from pairing.
void emitStretch(const DiffSide& a, const DiffSide& b, std::uint32_t aLo, std::uint32_t aHi,
                 std::uint32_t bLo, std::uint32_t bHi, EntityDiff& diff) {
    const auto removed = [&](std::uint32_t i) {
        diff.differences.push_back({EntityDifference::Kind::Removed, i, 0, {}});
        ++diff.removed;
    };
    const auto added = [&](std::uint32_t j) {
        diff.differences.push_back({EntityDifference::Kind::Added, 0, j, {}});
        ++diff.added;
    };
    // The distance to the next entity of classname within the window, or past it.
    const auto distance = [](const DiffSide& text, std::uint32_t from, std::uint32_t end,
                             std::string_view classname) {
        std::uint32_t k = 1;
        for (; k <= kPairingWindow && from + k < end; ++k) {
            if (classnameOf(text, from + k) == classname) {
                return k;
            }
        }
        return kPairingWindow + 1;
    };
    std::uint32_t i = aLo;
    std::uint32_t j = bLo;
    while (i < aHi && j < bHi) {
        const std::string_view inA = classnameOf(a, i);
        const std::string_view inB = classnameOf(b, j);
        if (inA == inB) {
            diff.differences.push_back(
                {EntityDifference::Kind::Changed, i, j, diffKeys(a.pairsOf(i), b.pairsOf(j))});
            ++diff.changed;
            ++i;
            ++j;
            continue;
        }
        const std::uint32_t aheadInB = distance(b, j, bHi, inA);
        const std::uint32_t aheadInA = distance(a, i, aHi, inB);
        if (aheadInB > kPairingWindow && aheadInA > kPairingWindow) {
            removed(i++);
            added(j++);
        } else if (aheadInB <= aheadInA) {
            for (const std::uint32_t end = j + aheadInB; j < end;) {
                added(j++);
            }
        } else {
            for (const std::uint32_t end = i + aheadInA; i < end;) {
                removed(i++);
            }
        }
    }
    while (i < aHi) {
        removed(i++);
    }
    while (j < bHi) {
        added(j++);
    }
}

}  // namespace

std::vector<KeyChange> diffKeys(const std::vector<KeyValue>& a, const std::vector<KeyValue>& b) {
    // Each key's values in order, and the order in which keys first appear.
    std::map<std::string_view,
             std::pair<std::vector<std::string_view>, std::vector<std::string_view>>>
        values;
    std::vector<std::string_view> order;
    for (const KeyValue& pair : a) {
        auto& entry = values[pair.key];
        if (entry.first.empty()) {
            order.push_back(pair.key);
        }
        entry.first.push_back(pair.value);
    }
    for (const KeyValue& pair : b) {
        auto& entry = values[pair.key];
        if (entry.first.empty() && entry.second.empty()) {
            order.push_back(pair.key);
        }
        entry.second.push_back(pair.value);
    }
    std::vector<KeyChange> changes;
    for (const std::string_view key : order) {
        const auto& [old, now] = values[key];
        const std::size_t common = std::min(old.size(), now.size());
        for (std::size_t k = 0; k < common; ++k) {
            if (old[k] != now[k]) {
                changes.push_back({KeyChange::Kind::Changed, key, old[k], now[k]});
            }
        }
        for (std::size_t k = common; k < old.size(); ++k) {
            changes.push_back({KeyChange::Kind::Removed, key, old[k], {}});
        }
        for (std::size_t k = common; k < now.size(); ++k) {
            changes.push_back({KeyChange::Kind::Added, key, {}, now[k]});
        }
    }
    return changes;
}

EntityDiff diffEntities(const EntityText& a, const EntityText& b) {
    const DiffSide sideA = diffSideOf(a);
    DiffSide sideB = diffSideOf(b);
    return diffEntities(sideA, sideB);
}

EntityDiff diffEntities(const DiffSide& a, DiffSide& b) {
    // a's numbers stand for both sides; an entity only b has takes a number after them.
    std::vector<std::uint32_t> toA(b.distinctCount());
    std::uint32_t symbols = a.distinctCount();
    constexpr std::uint32_t kAhead = 16;
    for (std::uint32_t id = 0; id < toA.size(); ++id) {
        if (id + kAhead < toA.size()) {
            a.prefetch(b.distinctHash(id + kAhead));
        }
        const std::uint32_t inA = a.find(b, id);
        toA[id] = inA != DiffSide::kNone ? inA : symbols++;
    }
    b.renumber(toA, symbols);
    toA = {};
    const std::vector<std::uint32_t> partners = alignedPartners(a.ids(), b.ids(), symbols);

    EntityDiff diff;
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    for (std::uint32_t keptA = 0; keptA < partners.size(); ++keptA) {
        const std::uint32_t keptB = partners[keptA];
        if (keptB == kNotKept) {
            continue;
        }
        if (i < keptA || j < keptB) {
            emitStretch(a, b, i, keptA, j, keptB, diff);
        }
        i = keptA + 1;
        j = keptB + 1;
    }
    const auto aEnd = static_cast<std::uint32_t>(a.size());
    const auto bEnd = static_cast<std::uint32_t>(b.size());
    if (i < aEnd || j < bEnd) {
        emitStretch(a, b, i, aEnd, j, bEnd, diff);
    }
    return diff;
}

}  // namespace vantor::batch
