#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "batch/diff_side.h"
#include "entities/entity_model.h"

namespace vantor::batch {

// The entity model is the core's; apply and diff read it.
using entities::EntityText;
using entities::KeyValue;

struct KeyChange {
    enum class Kind { Added, Removed, Changed };
    Kind kind;
    std::string_view key;
    std::string_view oldValue;  // Removed, Changed
    std::string_view newValue;  // Added, Changed
};

struct EntityDifference {
    enum class Kind { Removed, Added, Changed };
    Kind kind;
    std::size_t a = 0;            // the entity's number in a (Removed, Changed), from 0
    std::size_t b = 0;            // in b (Added, Changed)
    std::vector<KeyChange> keys;  // Changed: by key, in a's order, then keys only b has
};

struct EntityDiff {
    std::vector<EntityDifference> differences;  // in the order of both texts
    std::size_t removed = 0;
    std::size_t added = 0;
    std::size_t changed = 0;

    bool same() const { return differences.empty(); }
};

// Two entities are the same when they hold the same key/value lines in the same order. The
// entities are aligned as diff(1) aligns lines; within a stretch that differs, a removed entity
// and an added one of the same classname that face each other make one changed entity.
// The keys and values of the result are views into a and b, which must outlive it.
EntityDiff diffEntities(const EntityText& a, const EntityText& b);
// The same over the sides a reading gave; the views are into the texts they are attached to.
// b is numbered as a is on the way (see DiffSide::renumber).
EntityDiff diffEntities(const DiffSide& a, DiffSide& b);

// The key changes from one entity's pairs to another's: keys compare byte for byte, and a key
// that stands several times pairs its values in order. Empty when only the order differs.
std::vector<KeyChange> diffKeys(const std::vector<KeyValue>& a, const std::vector<KeyValue>& b);

}  // namespace vantor::batch
