/*
 * Gives equal entities one number by way of a hash table with open addressing, and reads their
 * pairs back out of the text on demand. Each entity read waits in a ring of kAhead places while
 * its slot is fetched; number then finds its record or makes one. attach numbers those still
 * waiting and sets the text, so it must come before any lookup of pairs or values and before find.
 * After renumber the entities carry shared numbers, while the records keep their own, and localOf
 * leads from one to the other.
 */
#include "batch/diff_side.h"

#include <cstring>

#include "batch/keyed_hash.h"
#include "entities/ascii_case.h"

namespace vantor::batch {

using entities::equalsIgnoringAsciiCase;
using entities::KeyValue;

namespace {

// Keys and values go in by turns in the entity's order, so the same pairs in another order count
// as another entity.
std::uint64_t hashOf(const std::vector<KeyValue>& pairs) {
    KeyedHash hash;
    for (const KeyValue& pair : pairs) {
        hash.addPiece(pair.key);
        hash.addPiece(pair.value);
    }
    return hash.finish();
}

}  // namespace

// For the line "origin" "0 0 0" with its first quote at 0, keyAt is 1: the key ends at the quote
// at 7, the value's opening quote is at 9, and the value runs from 10 up to the quote at 15. keyAt
// must come from a pair read in this same text.
KeyValue DiffSide::pairAt(const char* base, const char* end, std::uint32_t keyAt) {
    // A pair's line holds exactly four quotes: the key runs to the next one, and the value lies
    // between the two after it.
    const auto quoteFrom = [end](const char* at) {
        return static_cast<const char*>(std::memchr(at, '"', static_cast<std::size_t>(end - at)));
    };
    const char* key = base + keyAt;
    const char* keyEnd = quoteFrom(key);
    const char* value = quoteFrom(keyEnd + 1) + 1;
    const char* valueEnd = quoteFrom(value);
    return {std::string_view(key, static_cast<std::size_t>(keyEnd - key)),
            std::string_view(value, static_cast<std::size_t>(valueEnd - value))};
}

bool DiffSide::samePairs(const char* base, const char* end, const Distinct& d,
                         const char* otherBase, const char* otherEnd, std::string_view bytes,
                         const std::uint32_t* keys, std::uint32_t count) const {
    // Equal counts also let the loop below index both lists by the same k.
    if (d.pairCount != count) {
        return false;
    }
    // Equal bytes are equal pairs, and most equal entities are written alike.
    if (std::string_view(base + d.begin, d.length) == bytes) {
        return true;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        if (!(pairAt(base, end, m_keys[d.firstPair + k]) == pairAt(otherBase, otherEnd, keys[k]))) {
            return false;
        }
    }
    return true;
}

void DiffSide::grow() {
    // The size starts at 16 and doubles, so it stays a power of two and hash & m_mask can stand in
    // for a remainder.
    std::vector<Slot> slots(m_slots.empty() ? 16 : 2 * m_slots.size());
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t id = 0; id < m_distinct.size(); ++id) {
        const std::uint64_t hash = m_distinct[id].hash;
        std::size_t at = hash & mask;
        // All records are different, so a free slot is all that is sought; no pairs are compared
        // and the text isn't read.
        while (slots[at].id != kNone) {
            at = (at + 1) & mask;
        }
        slots[at] = {static_cast<std::uint32_t>(hash >> 32), id};
    }
    m_slots = std::move(slots);
    m_mask = mask;
}

void DiffSide::entity(std::size_t begin, std::string_view bytes,
                      const std::vector<KeyValue>& pairs) {
    // The text read so far, where earlier entities' bytes still stand at their offsets.
    const char* base = bytes.data() - begin;
    // The ring is full, so the oldest entity is numbered before its place is taken: at m_read = 16
    // that is entity 0, in place 0, where entity 16 goes next.
    if (m_waiting == kAhead) {
        number(m_pending[(m_read - kAhead) % kAhead], base, bytes.data() + bytes.size());
        --m_waiting;
    }
    Pending& entity = m_pending[m_read % kAhead];
    entity.hash = hashOf(pairs);
    // Offsets are kept in 32 bits, which holds for texts below 4 GiB.
    entity.begin = static_cast<std::uint32_t>(begin);
    entity.length = static_cast<std::uint32_t>(bytes.size());
    entity.keys.clear();
    for (const KeyValue& pair : pairs) {
        // The keys must be views into the same buffer as bytes. An offset stays good if that
        // buffer moves before the next call, where a pointer would not.
        entity.keys.push_back(static_cast<std::uint32_t>(pair.key.data() - base));
    }
    // Only a hint: if the table grows before this entity is numbered, the fetch is wasted and
    // nothing else changes.
    prefetch(entity.hash);
    ++m_read;
    ++m_waiting;
}

void DiffSide::attach(const std::string& text) {
    // Keeps the address, not a copy.
    m_text = &text;
    for (; m_waiting > 0; --m_waiting) {
        // Oldest first, so that m_ids stays in reading order. After 20 entities 16 wait, and the
        // first one numbered here is entity 4.
        number(m_pending[(m_read - m_waiting) % kAhead], text.data(), text.data() + text.size());
    }
}

void DiffSide::number(const Pending& entity, const char* base, const char* textEnd) {
    const std::string_view bytes(base + entity.begin, entity.length);
    const auto count = static_cast<std::uint32_t>(entity.keys.size());
    const auto check = static_cast<std::uint32_t>(entity.hash >> 32);
    // The low bits of the hash choose the slot and the high 32 are the check, which spares most
    // comparisons of text. The walk ends because the table always keeps free slots; while there is
    // no table yet, it is skipped.
    for (std::size_t at = entity.hash & m_mask; !m_slots.empty(); at = (at + 1) & m_mask) {
        const Slot& slot = m_slots[at];
        if (slot.id == kNone) {
            break;
        }
        if (slot.check == check &&
            // Both stand at or before the entity just read, which ends the text so far.
            samePairs(base, textEnd, m_distinct[slot.id], base, textEnd, bytes, entity.keys.data(),
                      count)) {
            m_ids.push_back(slot.id);
            return;
        }
    }
    const auto id = static_cast<std::uint32_t>(m_distinct.size());
    // m_keys.size() is the first pair's place only until the keys are appended below, so the
    // record has to come first.
    m_distinct.push_back({entity.hash, entity.begin, entity.length,
                          static_cast<std::uint32_t>(m_keys.size()), count});
    m_keys.insert(m_keys.end(), entity.keys.begin(), entity.keys.end());
    m_ids.push_back(id);
    // At most seven slots in ten taken, so that probes stay short.
    if (10 * m_distinct.size() > 7 * m_slots.size()) {
        // Enters the new record with the rest, as it is already in m_distinct. The first record
        // makes 16 slots; the twelfth makes 32, since 120 is more than 112.
        grow();
    } else {
        std::size_t at = entity.hash & m_mask;
        while (m_slots[at].id != kNone) {
            at = (at + 1) & m_mask;
        }
        m_slots[at] = {check, id};
    }
}

// Takes this side's own number, also after renumber. The pairs are views and last as long as the
// attached text.
std::vector<KeyValue> DiffSide::distinctPairs(std::uint32_t id) const {
    const Distinct& d = m_distinct[id];
    std::vector<KeyValue> pairs;
    pairs.reserve(d.pairCount);
    for (std::uint32_t k = 0; k < d.pairCount; ++k) {
        pairs.push_back(
            pairAt(m_text->data(), m_text->data() + m_text->size(), m_keys[d.firstPair + k]));
    }
    return pairs;
}

// A key with an empty value gives the same answer as no such key.
std::string_view DiffSide::valueOf(std::size_t index, std::string_view key) const {
    const Distinct& d = m_distinct[localOf(index)];
    for (std::uint32_t k = 0; k < d.pairCount; ++k) {
        const KeyValue pair =
            pairAt(m_text->data(), m_text->data() + m_text->size(), m_keys[d.firstPair + k]);
        if (equalsIgnoringAsciiCase(pair.key, key)) {
            return pair.value;
        }
    }
    return {};
}

void DiffSide::renumber(const std::vector<std::uint32_t>& toShared, std::uint32_t count) {
    // With toShared {3, 0} and count 4, m_localOf becomes {1, none, none, 0} and the ids {0, 1, 0}
    // become {3, 0, 3}. Shared numbers this side lacks stay at none. The ids must still be this
    // side's own when this runs, as they index toShared.
    m_localOf.assign(count, kNone);
    for (std::uint32_t id = 0; id < toShared.size(); ++id) {
        m_localOf[toShared[id]] = id;
    }
    for (std::uint32_t& id : m_ids) {
        id = toShared[id];
    }
}

// Both sides must be attached, and otherId is the other side's own number. Uses the hash stored
// there, so nothing is hashed again.
std::uint32_t DiffSide::find(const DiffSide& other, std::uint32_t otherId) const {
    if (m_slots.empty()) {
        return kNone;
    }
    const Distinct& theirs = other.m_distinct[otherId];
    const char* otherBase = other.m_text->data();
    const std::string_view bytes(otherBase + theirs.begin, theirs.length);
    const auto check = static_cast<std::uint32_t>(theirs.hash >> 32);
    for (std::size_t at = theirs.hash & m_mask;; at = (at + 1) & m_mask) {
        const Slot& slot = m_slots[at];
        if (slot.id == kNone) {
            return kNone;
        }
        if (slot.check == check &&
            samePairs(m_text->data(), m_text->data() + m_text->size(), m_distinct[slot.id],
                      otherBase, otherBase + other.m_text->size(), bytes,
                      other.m_keys.data() + theirs.firstPair, theirs.pairCount)) {
            return slot.id;
        }
    }
}

DiffSide diffSideOf(const entities::EntityText& text) {
    DiffSide side;
    for (const auto& entity : text.entities()) {
        side.entity(entity.begin, text.bytesOf(entity), text.pairsOf(entity));
    }
    side.attach(text.text());
    return side;
}

}  // namespace vantor::batch
