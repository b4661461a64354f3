/*
 * Gives each distinct name a small index, counted from 0 in the order the names are first
 * interned. The names' bytes lie one after the other in m_bytes, with the end of each in m_ends,
 * and m_slots is an open-addressed hash table over them. A slot is 0 when empty; otherwise its
 * high half holds 32 bits of the hash and its low half the index + 1. find and intern must probe
 * in the same way.
 */
#include "entities/name_table.h"

#include <chrono>
#include <cstring>
#include <utility>

namespace vantor::entities {

namespace {

// A key made once per process from its start time and an address.
std::uint64_t processKey() {
    static const std::uint64_t key = [] {
        std::uint64_t k =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        // Hashes differ from run to run, so they must not be stored or decide the order of any
        // output.
        k ^= reinterpret_cast<std::uintptr_t>(&k) * 0x9E3779B97F4A7C15ull;
        return k | 1;
    }();
    return key;
}

// Multiplies and folds the high half of the product into the low one.
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    __extension__ using Wide = unsigned __int128;
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

}  // namespace

std::uint64_t NameTable::hashOf(std::string_view name) {
    const std::uint64_t key = processKey();
    // The length goes in because the last bytes are padded with zeros: without it "a" and "a"
    // followed by a zero byte would hash alike.
    std::uint64_t h = key ^ name.size();
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + i, 8);
        h = mix(h ^ word, 0x9E3779B97F4A7C15ull ^ key);
    }
    std::uint64_t rest = 0;
    if (i < name.size()) {
        std::memcpy(&rest, name.data() + i, name.size() - i);
    }
    return mix(h ^ rest, 0xC2B2AE3D27D4EB4Full ^ key);
}

void NameTable::reserve(std::size_t names, std::size_t bytes) {
    const std::size_t total = m_ends.size() + names;
    std::size_t size = m_slots.empty() ? 1024 : m_slots.size();
    // Room for 1000 names in an empty table: 2000 > 1024, so the size becomes 2048. Doubling keeps
    // it a power of two, which the masks need.
    while (total * 2 > size && size < (std::size_t{1} << 31)) {
        size *= 2;
    }
    if (size != m_slots.size()) {
        grow(size);
    }
    m_ends.reserve(total);
    m_bytes.reserve(m_bytes.size() + bytes);
}

void NameTable::grow(std::size_t size) {
    std::vector<std::uint64_t> slots(size, 0);
    const std::size_t mask = size - 1;
    for (const std::uint64_t entry : m_slots) {
        if (entry != 0) {
            // The kept hash bits are enough to place an entry anew, so no name is read or hashed
            // again.
            std::size_t slot = (entry >> 32) & mask;
            while (slots[slot] != 0) {
                slot = (slot + 1) & mask;
            }
            slots[slot] = entry;
        }
    }
    m_slots = std::move(slots);
}

std::size_t NameTable::find(std::string_view name) const {
    if (m_slots.empty()) {
        return kNone;
    }
    const std::uint64_t tag = hashOf(name) & 0xFFFFFFFFull;
    const std::size_t mask = m_slots.size() - 1;
    // The loop ends because intern leaves at least half of the slots empty.
    for (std::size_t slot = tag & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t entry = m_slots[slot];
        if (entry == 0) {
            return kNone;
        }
        const std::size_t index = (entry & 0xFFFFFFFFull) - 1;
        if ((entry >> 32) == tag && this->name(index) == name) {
            return index;
        }
    }
}

std::size_t NameTable::intern(std::string_view name) {
    return intern(name, hashOf(name));
}

// The hash must be hashOf(name), or find will look for the name elsewhere.
std::size_t NameTable::intern(std::string_view name, std::uint64_t hash) {
    // Kept at most half full, so that a probe ends within a few slots; the table's size stays
    // within the 32 bits of a hash that it keeps.
    if ((m_ends.size() + 1) * 2 > m_slots.size()) {
        if (m_slots.size() >= (std::size_t{1} << 31)) {
            return kNone;
        }
        // Growing comes before the probe, since it moves the entries and a slot found earlier
        // would be stale.
        grow(m_slots.empty() ? 1024 : m_slots.size() * 2);
    }
    const std::uint64_t tag = hash & 0xFFFFFFFFull;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = tag & mask;
    for (;; slot = (slot + 1) & mask) {
        const std::uint64_t entry = m_slots[slot];
        if (entry == 0) {
            break;
        }
        const std::size_t index = (entry & 0xFFFFFFFFull) - 1;
        if ((entry >> 32) == tag && this->name(index) == name) {
            return index;
        }
    }
    m_bytes.append(name);
    m_ends.push_back(m_bytes.size());
    // The size after the push is the index + 1, so the first name is stored as 1 and its slot
    // never looks empty.
    m_slots[slot] = tag << 32 | m_ends.size();
    return m_ends.size() - 1;
}

}  // namespace vantor::entities
