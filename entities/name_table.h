#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::entities {

// Distinct names numbered in the order first met, their bytes one after the other in one block
// and an open-addressing table of their numbers: a million classnames cost their bytes and some
// 40 bytes each, not a node and a string each. The hash is keyed once per process, so that no
// text can be made to collide on purpose.
class NameTable {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The number of name, added when it is new.
    std::size_t intern(std::string_view name);
    // The same with name's hash given: a caller that interns many names at once hashes some
    // ahead and prefetches their slots, so that the probes do not wait on memory one by one.
    std::size_t intern(std::string_view name, std::uint64_t hash);
    static std::uint64_t hashOf(std::string_view name);
    void prefetch(std::uint64_t hash) const {
        if (!m_slots.empty()) {
            __builtin_prefetch(&m_slots[hash & 0xFFFFFFFFull & (m_slots.size() - 1)]);
        }
    }
    std::size_t find(std::string_view name) const;
    // Makes room for names more names of bytes bytes in all, so that adding them moves nothing.
    void reserve(std::size_t names, std::size_t bytes);

    std::size_t size() const { return m_ends.size(); }
    std::size_t bytes() const { return m_bytes.size(); }
    std::string_view name(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_bytes).substr(begin, m_ends[index] - begin);
    }

private:
    void grow(std::size_t size);

    std::string m_bytes;
    // Where each name ends in m_bytes; it begins where the one before it ends.
    std::vector<std::size_t> m_ends;
    // The low half of a name's hash, above its number + 1; 0 for an empty slot. A probe compares
    // the hashes in the table and looks at a name's bytes only when they agree.
    std::vector<std::uint64_t> m_slots;
};

}  // namespace vantor::entities
