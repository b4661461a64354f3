#include "entities/entity_definitions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "entities/ascii_case.h"
#include "entities/entity_lines.h"

namespace vantor::entities {

namespace {

// Real files nest a few levels; a limit keeps a hostile chain from costing its square.
constexpr int kMaxBaseDepth = 32;

// Choices are kept in blocks of this many, a key's together; a longer list gets a block of its
// own.
constexpr std::size_t kChoiceBlock = 4096;

// Ignores ASCII case, as key names compare.
std::size_t hashName(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : name) {
        h = (h ^ static_cast<unsigned char>(asciiLower(c))) * 1099511628211ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Optimal string alignment distance ignoring ASCII case, given up as soon as it must exceed
// limit (then limit + 1 is returned).
std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    if ((n > m ? n - m : m - n) > limit) {
        return limit + 1;
    }
    // The rows are kept for the thread's next call: a search compares thousands of names.
    thread_local std::vector<std::size_t> before, previous, current;
    before.assign(m + 1, 0);
    previous.assign(m + 1, 0);
    current.assign(m + 1, 0);
    for (std::size_t j = 0; j <= m; ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        current[0] = i;
        std::size_t rowBest = current[0];
        for (std::size_t j = 1; j <= m; ++j) {
            const bool same = asciiLower(a[i - 1]) == asciiLower(b[j - 1]);
            std::size_t best =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && asciiLower(a[i - 1]) == asciiLower(b[j - 2]) &&
                asciiLower(a[i - 2]) == asciiLower(b[j - 1])) {
                best = std::min(best, before[j - 2] + 1);
            }
            current[j] = best;
            rowBest = std::min(rowBest, best);
        }
        if (rowBest > limit) {
            return limit + 1;
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[m];
}

std::size_t bucketOf(char c) {
    const char lower = asciiLower(c);
    if (lower >= 'a' && lower <= 'z') {
        return static_cast<std::size_t>(lower - 'a');
    }
    if (lower >= '0' && lower <= '9') {
        return static_cast<std::size_t>(lower - '0') + 26;
    }
    return 36 + static_cast<unsigned char>(lower) % (NameShape{}.counts.size() - 36);
}

// At least how many edits turn a name of shape a into any name whose counts lie between low's
// and high's: an edit changes the counts by 2 at most (a substitution), a swap not at all, and
// the lengths must meet too. For one name, low and high are its shape.
std::size_t fewestEdits(const NameShape& a, const NameShape& low, const NameShape& high) {
#if defined(__SSE2__)
    // Sums of how far each count lies outside its range, 16 at once: a few cycles a name.
    __m128i sums = _mm_setzero_si128();
    for (std::size_t i = 0; i < a.counts.size(); i += 16) {
        const auto load = [i](const NameShape& shape) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(shape.counts.data() + i));
        };
        const __m128i x = load(a);
        const __m128i outside =
            _mm_or_si128(_mm_subs_epu8(load(low), x), _mm_subs_epu8(x, load(high)));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(outside, _mm_setzero_si128()));
    }
    const auto differ = static_cast<std::size_t>(_mm_cvtsi128_si32(sums) +
                                                 _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#else
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.counts.size(); ++i) {
        differ += a.counts[i] < low.counts[i]    ? low.counts[i] - a.counts[i]
                  : a.counts[i] > high.counts[i] ? a.counts[i] - high.counts[i]
                                                 : 0;
    }
#endif
    const std::size_t lengths = a.length < low.length    ? low.length - a.length
                                : a.length > high.length ? a.length - high.length
                                                         : 0;
    return std::max(lengths, (differ + 1) / 2);
}

// Names in a block are alike (neighbours in sorted order), so that a far name is found far
// from the whole block at once, and blocks are grouped likewise.
constexpr std::size_t kNamesInBlock = 32;
constexpr std::size_t kBlocksInGroup = 16;

void widen(NameShape& low, NameShape& high, const NameShape& lowOf, const NameShape& highOf) {
    for (std::size_t i = 0; i < low.counts.size(); ++i) {
        low.counts[i] = std::min(low.counts[i], lowOf.counts[i]);
        high.counts[i] = std::max(high.counts[i], highOf.counts[i]);
    }
    low.length = std::min(low.length, lowOf.length);
    high.length = std::max(high.length, highOf.length);
}

NameShape emptyLow() {
    NameShape low;
    low.counts.fill(255);
    low.length = ~std::size_t{0};
    return low;
}

}  // namespace

NameShape shapeOf(std::string_view name) {
    NameShape shape;
    shape.length = name.size();
    for (const char c : name) {
        std::uint8_t& count = shape.counts[bucketOf(c)];
        count = count == 255 ? count : static_cast<std::uint8_t>(count + 1);  // a bound still
    }
    return shape;
}

void NameIndex::build(std::span<const std::string_view> names) {
    m_names = names;
    m_order.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        m_order[i] = i;
    }
    std::sort(m_order.begin(), m_order.end(), [&](std::size_t a, std::size_t b) {
        return lowerAscii(names[a]) < lowerAscii(names[b]);
    });
    m_shapes.clear();
    for (const std::size_t index : m_order) {
        m_shapes.push_back(shapeOf(names[index]));
    }
    // Runs of size items, each with the least and most counts of what it holds.
    const auto runsOf = [](std::size_t items, std::size_t size, const auto& boundsOf) {
        std::vector<Block> runs;
        for (std::size_t first = 0; first < items; first += size) {
            Block run;
            run.first = first;
            run.count = std::min(size, items - first);
            run.low = emptyLow();
            for (std::size_t k = first; k < first + run.count; ++k) {
                const auto [low, high] = boundsOf(k);
                widen(run.low, run.high, low, high);
            }
            runs.push_back(run);
        }
        return runs;
    };
    m_blocks = runsOf(m_shapes.size(), kNamesInBlock, [&](std::size_t k) {
        return std::pair<const NameShape&, const NameShape&>(m_shapes[k], m_shapes[k]);
    });
    m_groups = runsOf(m_blocks.size(), kBlocksInGroup, [&](std::size_t b) {
        return std::pair<const NameShape&, const NameShape&>(m_blocks[b].low, m_blocks[b].high);
    });
}

std::optional<std::string> NameIndex::nearest(std::string_view name) const {
    // As nearestName: the nearest within the limit, the first of the list among equals. Names
    // are looked at out of the list's order, so an equal one earlier in the list still wins.
    const std::size_t limit = std::max<std::size_t>(1, name.size() / 3);
    std::size_t bestDistance = limit + 1;
    std::size_t best = ~std::size_t{0};
    const NameShape shape = shapeOf(name);
    const auto worthTrying = [&](std::size_t fewest, std::size_t index) {
        return fewest < bestDistance || (fewest == bestDistance && fewest <= limit && index < best);
    };
    for (const Block& group : m_groups) {
        if (!worthTrying(fewestEdits(shape, group.low, group.high), 0)) {
            continue;
        }
        for (std::size_t b = group.first; b < group.first + group.count; ++b) {
            const Block& block = m_blocks[b];
            if (!worthTrying(fewestEdits(shape, block.low, block.high), 0)) {
                continue;
            }
            for (std::size_t k = block.first; k < block.first + block.count; ++k) {
                const std::size_t index = m_order[k];
                if (!worthTrying(fewestEdits(shape, m_shapes[k], m_shapes[k]), index)) {
                    continue;
                }
                const std::size_t within =
                    index < best ? std::min(bestDistance, limit) : bestDistance - 1;
                const std::size_t distance = editDistance(name, m_names[index], within);
                if (distance <= within && (distance < bestDistance || index < best)) {
                    bestDistance = distance;
                    best = index;
                }
            }
        }
    }
    if (best == ~std::size_t{0}) {
        return std::nullopt;
    }
    return std::string(m_names[best]);
}

// A key given again by a class over its base: a map may set a base's flag or choice as well as
// the class's own, so both lists count; for a value in both, the class's label stands.
KeyDefinition EntityDefinitions::joinKeys(const KeyDefinition& base, const KeyDefinition& own) {
    KeyDefinition joined = own;
    if (own.type.empty()) {
        joined.type = base.type;
    }
    if (own.defaultValue.empty()) {
        joined.defaultValue = base.defaultValue;
    }
    if (own.link == KeyLink::None) {
        joined.link = base.link;
    }
    if (own.description.empty()) {
        joined.description = base.description;
    }
    joined.unique = own.unique || base.unique;
    if (joined.type != base.type) {
        return joined;  // the class made it another kind of key
    }
    if (own.choices.empty() || base.choices.empty()) {
        joined.choices = own.choices.empty() ? base.choices : own.choices;
        return joined;
    }
    std::vector<KeyChoice> choices(base.choices.begin(), base.choices.end());
    for (const KeyChoice& choice : own.choices) {
        const auto same = std::find_if(choices.begin(), choices.end(),
                                       [&](const KeyChoice& c) { return c.value == choice.value; });
        if (same != choices.end()) {
            same->label = choice.label;
        } else {
            choices.push_back(choice);
        }
    }
    joined.choices = keep(choices);
    return joined;
}

std::string_view flagBitValue(std::uint32_t bit) {
    static const auto kValues = [] {
        std::array<std::string, 32> values;
        for (std::uint32_t b = 0; b < 32; ++b) {
            values[b] = std::to_string(std::uint32_t{1} << b);
        }
        return values;
    }();
    return kValues[bit];
}

std::optional<std::string> nearestName(std::string_view name,
                                       std::span<const std::string_view> candidates) {
    const std::size_t limit = std::max<std::size_t>(1, name.size() / 3);
    std::size_t bestDistance = limit + 1;
    const std::string_view* best = nullptr;
    for (const std::string_view& candidate : candidates) {
        // The limit shrinks to one below the best so far, so a candidate must be strictly nearer
        // to win. For a name of 10 characters it starts at 3; after a match at distance 1 it is 0,
        // and another at distance 1 is given up. It cannot wrap below zero, because a distance of
        // 0 ends the loop.
        const std::size_t distance = editDistance(name, candidate, bestDistance - 1);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &candidate;
            if (distance == 0) {
                break;
            }
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return std::string(*best);
}

const KeyDefinition* ResolvedClass::key(std::string_view keyName) const {
    if (m_slots.empty()) {
        return nullptr;
    }
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hashName(keyName) & mask;; at = (at + 1) & mask) {
        const std::uint32_t slot = m_slots[at];
        if (slot == 0) {
            return nullptr;
        }
        if (equalsIgnoringAsciiCase(keys[slot - 1]->name, keyName)) {
            return keys[slot - 1];
        }
    }
}

EntityDefinitions::EntityDefinitions() = default;
EntityDefinitions::~EntityDefinitions() = default;
// Moving takes over the containers' storage, so the pointers and views into it stay good. A
// member-by-member copy would instead leave them pointing into the source.
EntityDefinitions::EntityDefinitions(EntityDefinitions&&) noexcept = default;
EntityDefinitions& EntityDefinitions::operator=(EntityDefinitions&&) noexcept = default;

std::string_view EntityDefinitions::keep(std::string_view text) {
    // std::less orders pointers into unrelated strings, which the built-in < does not promise to
    // do.
    const std::less<const char*> before;
    for (const std::string& kept : m_texts) {
        const char* const first = kept.data();
        if (!text.empty() && !before(text.data(), first) &&
            !before(first + kept.size(), text.data() + text.size())) {
            return text;
        }
    }
    // The temporary string selects the overload that stores it; passing the view on would call
    // this function again.
    return keep(std::string(text));
}

std::string_view EntityDefinitions::keep(std::string&& text) {
    return m_texts.emplace_back(std::move(text));
}

std::span<const KeyChoice> EntityDefinitions::keep(std::span<const KeyChoice> choices) {
    if (choices.empty()) {
        return {};
    }
    // Blocks are never resized, so spans given out earlier stay valid. With 4090 of 4096 used, 10
    // choices do not fit in the 6 left: a new block is started and those 6 stay unused.
    if (m_choiceBlocks.empty() || m_choiceBlockSize - m_choiceBlockUsed < choices.size()) {
        m_choiceBlockSize = std::max(kChoiceBlock, choices.size());
        m_choiceBlocks.push_back(std::make_unique<KeyChoice[]>(m_choiceBlockSize));
        m_choiceBlockUsed = 0;
    }
    KeyChoice* const at = m_choiceBlocks.back().get() + m_choiceBlockUsed;
    std::copy(choices.begin(), choices.end(), at);
    m_choiceBlockUsed += choices.size();
    return {at, choices.size()};
}

void EntityDefinitions::forget() {
    // The resolved classes point into the definitions, which an add may replace.
    m_resolved.clear();
    m_resolvedKeys.clear();
    m_resolvedNames.clear();
    m_slots.clear();
    m_mergedKeys.clear();
    m_entityClasses.clear();
    m_entityNames.clear();
    m_nameIndex = {};
}

void EntityDefinitions::add(const ClassDefinition& definition) {
    forget();
    StoredClass stored{definition.name,         definition.kind, definition.implicitFlags,
                       definition.file,         definition.line, m_bases.size(),
                       definition.bases.size(), m_keys.size(),   definition.keys.size()};
    m_bases.insert(m_bases.end(), definition.bases.begin(), definition.bases.end());
    m_keys.insert(m_keys.end(), definition.keys.begin(), definition.keys.end());
    if (definition.name == kEveryEntityClass) {
        // A class may still name it as a base; the latest is the one found so.
        stored.kind = ClassKind::Base;
        m_everyEntity.push_back(m_classes.size());
        m_byName.insert_or_assign(definition.name, m_classes.size());
        m_classes.push_back(stored);
        return;
    }
    const auto [found, fresh] = m_byName.emplace(definition.name, m_classes.size());
    if (!fresh) {
        // The earlier one's runs are left unused.
        m_classes[found->second] = stored;
        return;
    }
    m_classes.push_back(stored);
}

// Each class's keys in order: its bases' (depth first, in the order named), then its own. A
// base already taken in (a shared one) is skipped, and so is one already on the path, a loop. A
// missing base is reported for the class that names it, a loop for the class it leads back to.
void EntityDefinitions::gatherBases(std::size_t top, std::size_t index, int depth,
                                    std::vector<DefinitionsFault>& faults) {
    m_onPath[index] = 1;
    const StoredClass& definition = m_classes[index];
    const StoredClass& topClass = m_classes[top];
    for (std::size_t b = 0; b < definition.baseCount; ++b) {
        const std::string_view base = m_bases[definition.firstBase + b];
        const auto found = m_byName.find(base);
        if (found == m_byName.end()) {
            if (index == top) {
                faults.push_back({std::string(definition.file), definition.line,
                                  "class \"" + std::string(definition.name) +
                                      "\" names the unknown base \"" + std::string(base) + "\""});
            }
            continue;
        }
        const std::size_t next = found->second;
        // Checked before m_taken, since a class still on the path has not been marked as taken. A
        // loop that does not pass through top is skipped silently here and reported when its own
        // members are top.
        if (m_onPath[next] != 0) {
            if (next == top) {
                faults.push_back({std::string(topClass.file), topClass.line,
                                  "class \"" + std::string(topClass.name) +
                                      "\" is its own base through \"" +
                                      std::string(definition.name) + "\""});
            }
            continue;
        }
        if (m_taken[next] == m_round) {
            continue;
        }
        // The top class is at depth 0, so bases down to depth 32 are taken in and anything below
        // them is left out with a fault.
        if (depth == kMaxBaseDepth) {
            faults.push_back({std::string(topClass.file), topClass.line,
                              "the bases of class \"" + std::string(topClass.name) +
                                  "\" are nested too deeply"});
            continue;
        }
        gatherBases(top, next, depth + 1, faults);
    }
    // Clearing the mark on the way out leaves m_onPath all zero for the next top class. Appending
    // after the bases puts them first: if A names B and C, and both name D, the order is D, B, C,
    // A.
    m_onPath[index] = 0;
    m_taken[index] = m_round;
    m_order.push_back(index);
}

std::vector<DefinitionsFault> EntityDefinitions::resolve() {
    std::vector<DefinitionsFault> faults;
    forget();
    const std::size_t count = m_classes.size();
    m_onPath.assign(count, 0);
    m_taken.assign(count, 0);
    m_round = 0;

    // Where each class's runs of the flat arrays begin; the spans are set once these are full.
    struct Runs {
        std::size_t firstKey = 0;
        std::size_t keyCount = 0;
        std::size_t firstSlot = 0;
        std::size_t slotCount = 0;
    };
    std::vector<Runs> runs(count);
    m_resolved.resize(count);
    for (std::size_t index = 0; index < count; ++index) {
        m_order.clear();
        ++m_round;
        // The keys every entity may carry come first, so that the class's own win.
        if (m_classes[index].kind != ClassKind::Base) {
            for (const std::size_t every : m_everyEntity) {
                if (m_taken[every] != m_round) {
                    gatherBases(index, every, 1, faults);
                }
            }
        }
        // A class that those lead to is taken in already.
        if (m_taken[index] != m_round) {
            gatherBases(index, index, 0, faults);
        }

        ResolvedClass& resolved = m_resolved[index];
        resolved.name = m_classes[index].name;
        resolved.kind = m_classes[index].kind;
        std::size_t most = 0;
        for (const std::size_t part : m_order) {
            most += m_classes[part].keyCount;
        }
        std::size_t slots = 1;
        while (slots < 2 * most) {
            slots *= 2;
        }
        Runs& run = runs[index];
        run.firstKey = m_resolvedKeys.size();
        run.firstSlot = m_slots.size();
        run.slotCount = most == 0 ? 0 : slots;
        m_slots.resize(m_slots.size() + run.slotCount, 0);
        std::uint32_t* const table = m_slots.data() + run.firstSlot;
        const std::size_t mask = slots - 1;
        for (const std::size_t part : m_order) {
            const StoredClass& stored = m_classes[part];
            resolved.knownFlags |= stored.implicitFlags;
            for (std::size_t k = 0; k < stored.keyCount; ++k) {
                const KeyDefinition& key = m_keys[stored.firstKey + k];
                std::size_t at = hashName(key.name) & mask;
                while (table[at] != 0 &&
                       !equalsIgnoringAsciiCase(m_resolvedKeys[run.firstKey + table[at] - 1]->name,
                                                key.name)) {
                    at = (at + 1) & mask;
                }
                if (table[at] != 0) {
                    const KeyDefinition*& earlier = m_resolvedKeys[run.firstKey + table[at] - 1];
                    earlier = &m_mergedKeys.emplace_back(joinKeys(*earlier, key));
                } else {
                    m_resolvedKeys.push_back(&key);
                    table[at] = static_cast<std::uint32_t>(m_resolvedKeys.size() - run.firstKey);
                }
            }
        }
        run.keyCount = m_resolvedKeys.size() - run.firstKey;
        resolved.flagsDefined = resolved.knownFlags != 0;
        for (std::size_t k = run.firstKey; k < m_resolvedKeys.size(); ++k) {
            const KeyDefinition& key = *m_resolvedKeys[k];
            m_resolvedNames.push_back(key.name);
            if (key.isFlags()) {
                for (const KeyChoice& choice : key.choices) {
                    // The readers take only whole numbers as bits.
                    std::uint32_t bit = 0;
                    std::from_chars(choice.value.data(), choice.value.data() + choice.value.size(),
                                    bit);
                    resolved.knownFlags |= bit;
                }
                resolved.flagsDefined = true;
            }
        }
    }
    for (std::size_t index = 0; index < count; ++index) {
        ResolvedClass& resolved = m_resolved[index];
        const Runs& run = runs[index];
        resolved.keys = {m_resolvedKeys.data() + run.firstKey, run.keyCount};
        resolved.m_keyNames = {m_resolvedNames.data() + run.firstKey, run.keyCount};
        resolved.m_slots = {m_slots.data() + run.firstSlot, run.slotCount};
        if (resolved.kind != ClassKind::Base) {
            m_entityClasses.emplace(resolved.name, &resolved);
            m_entityNames.push_back(resolved.name);
        }
    }
    m_nameIndex.build(m_entityNames);
    return faults;
}

const ResolvedClass* EntityDefinitions::find(std::string_view classname) const {
    const auto found = m_entityClasses.find(classname);
    return found == m_entityClasses.end() ? nullptr : found->second;
}

std::optional<std::string> EntityDefinitions::nearestClass(std::string_view classname) const {
    return m_nameIndex.nearest(classname);
}

std::size_t EntityDefinitions::entityClassCount() const {
    return m_entityClasses.size();
}

}  // namespace vantor::entities
