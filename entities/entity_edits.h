#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "entities/entity_model.h"
#include "entities/pair_refusal.h"

namespace vantor::entities {

struct Pair {
    std::string key;
    std::string value;

    bool operator==(const Pair&) const = default;
};

// Entities being edited over the text they were read from. An entity that still has the pairs it
// was read with is written with its bytes as they were; a changed or new one as "key" "value"
// lines in the text's own line end. The text read is never changed, so that taking an edit back
// gives the old bytes again.
class EntityEdits {
public:
    // One place in the list of entities: an entity of the text read, a changed one or a new one.
    // Taken out by removeEntity and put back by insertEntity, it keeps what it was.
    struct Slot {
        std::int64_t original = -1;                      // in base().entities(); -1 when new
        std::shared_ptr<const std::vector<Pair>> pairs;  // null while unchanged
    };

    EntityEdits() = default;
    explicit EntityEdits(EntityText text);

    const EntityText& base() const { return m_base; }
    std::size_t size() const { return m_slots.size(); }
    const Slot& slot(std::size_t entity) const { return m_slots[entity]; }

    // Views into the base text or into the slot, valid until the entity next changes.
    std::vector<KeyValue> pairsOf(std::size_t entity) const;
    std::vector<Pair> copyPairsOf(std::size_t entity) const;
    std::size_t pairCount(std::size_t entity) const;
    // The value of the first key equal to key ignoring ASCII case; empty when none.
    std::string_view valueOf(std::size_t entity, std::string_view key) const;
    // False while the entity would be written with the bytes it was read with.
    bool changed(std::size_t entity) const;

    // Gives the entity these pairs; refused, with nothing changed, when one of them cannot be
    // written (refused is set to its place).
    PairRefusal setPairs(std::size_t entity, std::vector<Pair> pairs,
                         std::size_t* refused = nullptr);

    static Slot newEntity(std::vector<Pair> pairs);
    // at <= size().
    void insertEntity(std::size_t at, Slot slot);
    Slot removeEntity(std::size_t at);

    // "\r\n" or "\n", as the text's first line ends; "\r\n" for a text without entities.
    std::string_view lineEnd() const { return m_lineEnd; }

    // The whole text: every entity in order, then what followed the last whole entity.
    std::string text() const;
    // One entity as text() writes it.
    std::string textOf(std::size_t entity) const;
    // The first line of each entity in text(), counted from 1.
    std::vector<std::int64_t> firstLines() const;

private:
    bool sameAsBase(std::int64_t original, const std::vector<Pair>& pairs) const;

    EntityText m_base;
    std::vector<Slot> m_slots;
    std::vector<std::int64_t> m_baseLineCounts;  // line ends within each base entity
    std::string_view m_lineEnd = "\r\n";         // one of two literals
};

}  // namespace vantor::entities
