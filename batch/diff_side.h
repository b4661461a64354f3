#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entities/entity_model.h"

namespace vantor::batch {

// One side of a diff as the diff needs it: each entity's number among the side's distinct
// entities, and the pairs of the first entity of each number. Equal entities (the same pairs in
// the same order) share their record, so a text of many alike entities costs four bytes an
// entity beside its own bytes. Taken from the reading as each entity closes; the pairs are
// offsets into the text, which must be attached once it is read whole.
class DiffSide : public entities::EntityReceiver {
public:
    void entity(std::size_t begin, std::string_view bytes,
                const std::vector<entities::KeyValue>& pairs) override;

    // The text the offsets point into, once it is read whole; it must outlive this side's use.
    void attach(const std::string& text);

    std::size_t size() const { return m_ids.size(); }
    const std::vector<std::uint32_t>& ids() const { return m_ids; }
    std::uint32_t distinctCount() const { return static_cast<std::uint32_t>(m_distinct.size()); }

    // Entity index's pairs, views into the attached text.
    std::vector<entities::KeyValue> pairsOf(std::size_t index) const {
        return distinctPairs(localOf(index));
    }
    // The value of the entity's first key that equals key ignoring ASCII case; empty when none.
    std::string_view valueOf(std::size_t index, std::string_view key) const;

    std::vector<entities::KeyValue> distinctPairs(std::uint32_t id) const;
    std::uint64_t distinctHash(std::uint32_t id) const { return m_distinct[id].hash; }
    // The number of the distinct entity of this side with these pairs, or none.
    std::uint32_t find(const DiffSide& other, std::uint32_t otherId) const;
    // Fetches the slot a later find of hash looks at first.
    void prefetch(std::uint64_t hash) const {
        if (!m_slots.empty()) {
            __builtin_prefetch(&m_slots[hash & m_mask]);
        }
    }

    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

    // Numbers the entities as another side does (toShared gives each distinct entity of this
    // side its number there, all different and below count), in place, so that the two can be
    // aligned without a copy of the numbers.
    void renumber(const std::vector<std::uint32_t>& toShared, std::uint32_t count);

private:
    std::uint32_t localOf(std::size_t index) const {
        return m_localOf.empty() ? m_ids[index] : m_localOf[m_ids[index]];
    }

    struct Distinct {
        std::uint64_t hash = 0;
        std::uint32_t begin = 0;  // its bytes in the text
        std::uint32_t length = 0;
        std::uint32_t firstPair = 0;
        std::uint32_t pairCount = 0;
    };
    struct Slot {
        std::uint32_t check = 0;
        std::uint32_t id = kNone;
    };

    // An entity read but not yet numbered: the table is larger than the caches, so each
    // entity's slot is fetched when it is read and looked at a few entities later.
    struct Pending {
        std::uint64_t hash = 0;
        std::uint32_t begin = 0;
        std::uint32_t length = 0;
        std::vector<std::uint32_t> keys;
    };
    static constexpr std::size_t kAhead = 16;

    static entities::KeyValue pairAt(const char* base, const char* end, std::uint32_t keyAt);
    // Whether the distinct entity d of this side (in base) has the pairs of the entity whose
    // bytes and keys are given (in otherBase).
    bool samePairs(const char* base, const char* end, const Distinct& d, const char* otherBase,
                   const char* otherEnd, std::string_view bytes, const std::uint32_t* keys,
                   std::uint32_t count) const;
    void number(const Pending& entity, const char* base, const char* textEnd);
    void grow();

    const std::string* m_text = nullptr;
    std::vector<std::uint32_t> m_ids;
    std::vector<std::uint32_t> m_localOf;  // after renumber: a shared number's own number
    std::vector<Distinct> m_distinct;
    std::vector<std::uint32_t> m_keys;  // where each pair's key starts in the text
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::array<Pending, kAhead> m_pending;
    std::size_t m_read = 0;  // entities read; those from m_read - m_waiting on wait in m_pending
    std::size_t m_waiting = 0;
};

// The side of a text read whole, attached to it.
DiffSide diffSideOf(const entities::EntityText& text);

}  // namespace vantor::batch
