#include "batch/entity_diff.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "batch/keyed_hash.h"
#include "batch/sequence_alignment.h"

namespace vantor::batch {

namespace {

using Entity = EntityText::Entity;

struct EntityRef {
    const EntityText* text;
    const Entity* entity;
};

bool samePairs(const EntityRef& x, const EntityRef& y) {
    if (x.entity->pairCount != y.entity->pairCount) {
        return false;
    }
    // Equal bytes are equal pairs, and most equal entities are written alike.
    if (x.text->bytesOf(*x.entity) == y.text->bytesOf(*y.entity)) {
        return true;
    }
    for (std::uint32_t i = 0; i < x.entity->pairCount; ++i) {
        if (!(x.text->pair(x.entity->firstPair + i) == y.text->pair(y.entity->firstPair + i))) {
            return false;
        }
    }
    return true;
}

// Gives every distinct entity of both texts one number, equal numbers for equal entities: an
// open-addressing table of first occurrences, sized once for every entity of both texts. A slot
// keeps half the hash beside the number, so that most probes end without a look at the entity.
class Interner {
public:
    explicit Interner(std::size_t entities) {
        std::size_t capacity = 16;
        while (capacity < 2 * entities) {
            capacity *= 2;
        }
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
        m_representatives.reserve(entities);
    }

    // Fetches the slot a later idOf will look at first: the table is larger than the caches,
    // and the entities come faster than memory answers.
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(&m_slots[hash & m_mask]); }

    std::uint32_t idOf(const EntityRef& ref, std::uint64_t hash) {
        const auto check = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (slot.id == kEmpty) {
                slot = {check, static_cast<std::uint32_t>(m_representatives.size())};
                m_representatives.push_back(ref);
                return slot.id;
            }
            if (slot.check == check && samePairs(m_representatives[slot.id], ref)) {
                return slot.id;
            }
        }
    }
    std::uint32_t count() const { return static_cast<std::uint32_t>(m_representatives.size()); }

private:
    static constexpr std::uint32_t kEmpty = static_cast<std::uint32_t>(-1);
    struct Slot {
        std::uint32_t check = 0;
        std::uint32_t id = kEmpty;
    };
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::vector<EntityRef> m_representatives;
};

// Each entity's pairs under the keyed hash, on several threads for a long text.
std::vector<std::uint64_t> hashesOf(const EntityText& text) {
    const auto& entities = text.entities();
    std::vector<std::uint64_t> hashes(entities.size());
    const auto hashRange = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            KeyedHash hash;
            for (std::uint32_t k = 0; k < entities[i].pairCount; ++k) {
                const KeyValue pair = text.pair(entities[i].firstPair + k);
                hash.addPiece(pair.key);
                hash.addPiece(pair.value);
            }
            hashes[i] = hash.finish();
        }
    };
    constexpr std::size_t kPerThread = 1 << 16;
    const std::size_t threads = std::clamp<std::size_t>(
        entities.size() / kPerThread, 1, std::max(1u, std::thread::hardware_concurrency()));
    {
        std::vector<std::jthread> others;
        const std::size_t share = (entities.size() + threads - 1) / threads;
        for (std::size_t t = 1; t < threads; ++t) {
            others.emplace_back(hashRange, std::min(t * share, entities.size()),
                                std::min((t + 1) * share, entities.size()));
        }
        hashRange(0, std::min(share, entities.size()));
    }
    return hashes;
}

std::string_view classnameOf(const EntityText& text, std::size_t index) {
    return text.valueOf(text.entities()[index], "classname");
}

// How far ahead a removed or an added entity looks for a partner of its classname.
constexpr std::uint32_t kPairingWindow = 8;

// One stretch that differs: the removed entities of a and the added ones of b, walked side by
// side. Entities of one classname that face each other make a changed one; when they do not,
// the side whose partner lies nearer (within a few entities) gives up the entities before it,
// so that an entity slipped in or left out does not stop the rest from pairing.
void emitStretch(const EntityText& a, const EntityText& b, std::uint32_t aLo, std::uint32_t aHi,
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
    const auto distance = [](const EntityText& text, std::uint32_t from, std::uint32_t end,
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
                {EntityDifference::Kind::Changed, i, j,
                 diffKeys(a.pairsOf(a.entities()[i]), b.pairsOf(b.entities()[j]))});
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
    // Two tables, each for the entities whose hash has its top bit as the table's number, are
    // filled at once; an entity's number is twice its number in its table, plus the table's.
    const std::size_t total = a.entities().size() + b.entities().size();
    std::vector<std::uint64_t> aHashes;
    std::vector<std::uint64_t> bHashes;
    // A thread costs more than a small text takes.
    constexpr std::size_t kParallelFrom = 1 << 14;
    const bool parallel = total >= kParallelFrom;
    {
        std::jthread other;
        if (parallel) {
            other = std::jthread([&] { aHashes = hashesOf(a); });
        } else {
            aHashes = hashesOf(a);
        }
        bHashes = hashesOf(b);
    }
    std::vector<std::uint32_t> aIds(a.entities().size());
    std::vector<std::uint32_t> bIds(b.entities().size());
    std::uint32_t counts[2] = {};
    const auto fill = [&](std::uint32_t part) {
        Interner interner(total / 2 + 1);
        constexpr std::size_t kAhead = 16;
        const auto intern = [&](const EntityText& text, const std::vector<std::uint64_t>& hashes,
                                std::vector<std::uint32_t>& ids) {
            const auto& entities = text.entities();
            for (std::size_t i = 0; i < entities.size(); ++i) {
                if (i + kAhead < entities.size() && hashes[i + kAhead] >> 63 == part) {
                    interner.prefetch(hashes[i + kAhead]);
                }
                if (hashes[i] >> 63 == part) {
                    ids[i] = 2 * interner.idOf({&text, &entities[i]}, hashes[i]) + part;
                }
            }
        };
        intern(a, aHashes, aIds);
        intern(b, bHashes, bIds);
        counts[part] = interner.count();
    };
    if (parallel) {
        std::jthread other(fill, 1u);
        fill(0);
    } else {
        fill(1);
        fill(0);
    }
    aHashes = {};
    bHashes = {};
    const auto kept = alignSequences(aIds, bIds, 2 * std::max(counts[0], counts[1]) + 2);

    EntityDiff diff;
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    for (const auto& [keptA, keptB] : kept) {
        if (i < keptA || j < keptB) {
            emitStretch(a, b, i, keptA, j, keptB, diff);
        }
        i = keptA + 1;
        j = keptB + 1;
    }
    const auto aEnd = static_cast<std::uint32_t>(aIds.size());
    const auto bEnd = static_cast<std::uint32_t>(bIds.size());
    if (i < aEnd || j < bEnd) {
        emitStretch(a, b, i, aEnd, j, bEnd, diff);
    }
    return diff;
}

}  // namespace vantor::batch
