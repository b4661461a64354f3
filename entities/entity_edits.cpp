/*
 * Keeps an editable list of entities over a text that stays as it was read. Each slot holds an
 * index into the base entities, a shared list of replacement pairs, or both; where pairs are
 * present they win, and otherwise every query and the writing fall back to the base bytes. Edits
 * go through setPairs, insertEntity and removeEntity, which touch only the slots, so the indexes
 * into the base stay good whatever the order of the list becomes. text() joins the slots in list
 * order, and firstLines() predicts from the same slots where each entity will start in that
 * result.
 */
#include "entities/entity_edits.h"

#include <algorithm>
#include <utility>

#include "entities/ascii_case.h"
#include "entities/entity_lines.h"
#include "entities/entity_writing.h"

namespace vantor::entities {

EntityEdits::EntityEdits(EntityText text) : m_base(std::move(text)) {
    const auto& entities = m_base.entities();
    m_slots.resize(entities.size());
    m_baseLineCounts.resize(entities.size());
    for (std::size_t i = 0; i < entities.size(); ++i) {
        m_slots[i].original = static_cast<std::int64_t>(i);
        // Counted once here so that firstLines() need not scan the text again: "{", one pair and
        // "}" with no final line end hold two '\n' and count as 3 lines.
        const std::string_view bytes = m_base.bytesOf(entities[i]);
        // A last entity may end at its "}" without a line end.
        m_baseLineCounts[i] = std::count(bytes.begin(), bytes.end(), '\n') +
                              (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
    }
    if (!entities.empty()) {
        const std::string_view first = m_base.bytesOf(entities.front());
        const std::size_t end = first.find('\n');
        // end == 0 is tested first because first[end - 1] would otherwise read before the view.
        // With no '\n' at all the default line end stays.
        if (end != std::string_view::npos && (end == 0 || first[end - 1] != '\r')) {
            m_lineEnd = "\n";
        }
    }
}

std::vector<KeyValue> EntityEdits::pairsOf(std::size_t entity) const {
    const Slot& s = m_slots[entity];
    if (s.pairs) {
        std::vector<KeyValue> pairs;
        pairs.reserve(s.pairs->size());
        for (const Pair& pair : *s.pairs) {
            pairs.push_back({pair.key, pair.value});
        }
        return pairs;
    }
    return m_base.pairsOf(m_base.entities()[static_cast<std::size_t>(s.original)]);
}

// The strings are owned copies, so they outlast later changes to the entity, unlike the views from
// pairsOf.
std::vector<Pair> EntityEdits::copyPairsOf(std::size_t entity) const {
    std::vector<Pair> pairs;
    for (const KeyValue& kv : pairsOf(entity)) {
        pairs.push_back({std::string(kv.key), std::string(kv.value)});
    }
    return pairs;
}

std::size_t EntityEdits::pairCount(std::size_t entity) const {
    const Slot& s = m_slots[entity];
    return s.pairs ? s.pairs->size()
                   : m_base.entities()[static_cast<std::size_t>(s.original)].pairCount;
}

std::string_view EntityEdits::valueOf(std::size_t entity, std::string_view key) const {
    const Slot& s = m_slots[entity];
    if (!s.pairs) {
        return m_base.valueOf(m_base.entities()[static_cast<std::size_t>(s.original)], key);
    }
    for (const Pair& pair : *s.pairs) {
        if (equalsIgnoringAsciiCase(pair.key, key)) {
            return pair.value;
        }
    }
    return {};
}

bool EntityEdits::changed(std::size_t entity) const {
    return m_slots[entity].pairs != nullptr;
}

// Compares exactly, letter case and order included, though valueOf ignores case: a key changed
// only in case, or two pairs swapped, still counts as a change. A new entity has no base to equal.
bool EntityEdits::sameAsBase(std::int64_t original, const std::vector<Pair>& pairs) const {
    if (original < 0) {
        return false;
    }
    const auto& entity = m_base.entities()[static_cast<std::size_t>(original)];
    if (entity.pairCount != pairs.size()) {
        return false;
    }
    for (std::uint32_t i = 0; i < entity.pairCount; ++i) {
        const KeyValue kv = m_base.pair(entity.firstPair + i);
        if (kv.key != pairs[i].key || kv.value != pairs[i].value) {
            return false;
        }
    }
    return true;
}

PairRefusal EntityEdits::setPairs(std::size_t entity, std::vector<Pair> pairs,
                                  std::size_t* refused) {
    // Every pair is checked before the slot is touched, so a refusal at any place leaves the
    // entity as it was.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const PairRefusal refusal = refusalOfPair(pairs[i].key, pairs[i].value);
        if (refusal != PairRefusal::None) {
            if (refused != nullptr) {
                *refused = i;
            }
            return refusal;
        }
    }
    Slot& s = m_slots[entity];
    // Pairs set back to what was read take the bytes that were read, spacing and all.
    if (sameAsBase(s.original, pairs)) {
        s.pairs.reset();
    } else {
        // A fresh list replaces the pointer and the old one is never altered, so a Slot copied
        // earlier still holds the pairs it had.
        s.pairs = std::make_shared<const std::vector<Pair>>(std::move(pairs));
    }
    return PairRefusal::None;
}

EntityEdits::Slot EntityEdits::newEntity(std::vector<Pair> pairs) {
    return {-1, std::make_shared<const std::vector<Pair>>(std::move(pairs))};
}

void EntityEdits::insertEntity(std::size_t at, Slot slot) {
    // A place past the end is clamped to the end, so the slot is appended.
    m_slots.insert(m_slots.begin() + static_cast<std::ptrdiff_t>(std::min(at, m_slots.size())),
                   std::move(slot));
}

// at must be below size(). Entities after it move down by one, so indexes held for them no longer
// fit.
EntityEdits::Slot EntityEdits::removeEntity(std::size_t at) {
    Slot slot = std::move(m_slots[at]);
    m_slots.erase(m_slots.begin() + static_cast<std::ptrdiff_t>(at));
    return slot;
}

std::string EntityEdits::text() const {
    std::string out;
    out.reserve(m_base.text().size() + m_base.text().size() / 8);
    for (const Slot& s : m_slots) {
        // The last entity read may end at its "}" without a line end; one that follows it needs
        // a line of its own.
        if (!out.empty() && out.back() != '\n') {
            out += m_lineEnd;
        }
        if (s.pairs) {
            appendEntityText(out, *s.pairs, m_lineEnd);
        } else {
            out += m_base.bytesOf(m_base.entities()[static_cast<std::size_t>(s.original)]);
        }
    }
    const std::string_view tail = m_base.tail();
    // A tail that begins with a zero byte is joined on directly, with no line end put before it.
    if (!tail.empty() && tail.front() != '\0' && !out.empty() && out.back() != '\n') {
        out += m_lineEnd;
    }
    out += tail;
    return out;
}

std::string EntityEdits::textOf(std::size_t entity) const {
    const Slot& s = m_slots[entity];
    std::string out;
    if (s.pairs) {
        appendEntityText(out, *s.pairs, m_lineEnd);
    } else {
        out = m_base.bytesOf(m_base.entities()[static_cast<std::size_t>(s.original)]);
    }
    return out;
}

std::vector<std::int64_t> EntityEdits::firstLines() const {
    std::vector<std::int64_t> lines;
    lines.reserve(m_slots.size());
    std::int64_t line = 1;
    for (const Slot& s : m_slots) {
        lines.push_back(line);
        line += s.pairs ? static_cast<std::int64_t>(s.pairs->size()) + 2
                        : m_baseLineCounts[static_cast<std::size_t>(s.original)];
    }
    return lines;
}

}  // namespace vantor::entities
