#include "entities/entity_definitions.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <thread>
#include <utility>

#include "entities/text_parts.h"

namespace vantor::entities {

namespace {

// Real files nest a few levels; a limit keeps a hostile chain from costing its square.
constexpr int kMaxBaseDepth = 32;

std::size_t hashName(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : name) {
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
}

char lowerByte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Optimal string alignment distance ignoring ASCII case, given up as soon as it must exceed
// limit (then limit + 1 is returned).
std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    if ((n > m ? n - m : m - n) > limit) {
        return limit + 1;
    }
    std::vector<std::size_t> before(m + 1), previous(m + 1), current(m + 1);
    for (std::size_t j = 0; j <= m; ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        current[0] = i;
        std::size_t rowBest = current[0];
        for (std::size_t j = 1; j <= m; ++j) {
            const bool same = lowerByte(a[i - 1]) == lowerByte(b[j - 1]);
            std::size_t best =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && lowerByte(a[i - 1]) == lowerByte(b[j - 2]) &&
                lowerByte(a[i - 2]) == lowerByte(b[j - 1])) {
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

}  // namespace

std::optional<std::string> nearestName(std::string_view name,
                                       const std::vector<std::string>& candidates) {
    const std::size_t limit = std::max<std::size_t>(1, name.size() / 3);
    std::size_t bestDistance = limit + 1;
    const std::string* best = nullptr;
    for (const std::string& candidate : candidates) {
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
    return *best;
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
        if (keys[slot - 1]->name == keyName) {
            return keys[slot - 1];
        }
    }
}

EntityDefinitions::EntityDefinitions() = default;
EntityDefinitions::~EntityDefinitions() = default;
EntityDefinitions::EntityDefinitions(EntityDefinitions&&) noexcept = default;
EntityDefinitions& EntityDefinitions::operator=(EntityDefinitions&&) noexcept = default;

void EntityDefinitions::add(ClassDefinition definition) {
    // The resolved classes point into the definitions, which this may replace.
    m_resolved.clear();
    m_entityClasses.clear();
    m_entityNames.clear();
    const auto found = m_byName.find(definition.name);
    if (found != m_byName.end()) {
        m_defined[found->second] = std::move(definition);
        return;
    }
    m_byName.emplace(definition.name, m_defined.size());
    m_defined.push_back(std::move(definition));
}

std::vector<DefinitionsFault> EntityDefinitions::resolve() {
    std::vector<DefinitionsFault> faults;
    m_resolved.clear();
    m_entityClasses.clear();
    m_entityNames.clear();

    // Each class's keys in order: its bases' (depth first, in the order named), then its own.
    // A base already taken in (a shared one) is skipped, and so is one already on the path, a
    // loop. A missing base is reported for the class that names it, a loop for the class it
    // leads back to.
    // Classes are resolved each by itself, a share of them on each processor; their faults
    // are gathered in the order of the classes.
    const std::size_t count = m_defined.size();
    m_resolved.resize(count);
    std::vector<std::vector<DefinitionsFault>> classFaults(count);
    const auto resolveRange = [&](std::size_t first, std::size_t last) {
        std::vector<char> onPath(m_defined.size(), 0);
        // A class is taken in for the class being resolved when its mark is that class's round.
        std::vector<std::size_t> taken(m_defined.size(), 0);
        std::size_t round = 0;
        std::vector<std::size_t> order;
        std::function<void(std::size_t, std::size_t, int)> gather =
            [&](std::size_t top, std::size_t index, int depth) {
                onPath[index] = 1;
                const ClassDefinition& definition = m_defined[index];
                for (const std::string& base : definition.bases) {
                    const auto found = m_byName.find(base);
                    if (found == m_byName.end()) {
                        if (index == top) {
                            classFaults[top].push_back({definition.file, definition.line,
                                                        "class \"" + definition.name +
                                                            "\" names the unknown base \"" + base +
                                                            "\""});
                        }
                        continue;
                    }
                    if (onPath[found->second] != 0) {
                        if (found->second == top) {
                            classFaults[top].push_back({m_defined[top].file, m_defined[top].line,
                                                        "class \"" + m_defined[top].name +
                                                            "\" is its own base through \"" +
                                                            definition.name + "\""});
                        }
                        continue;
                    }
                    if (taken[found->second] == round) {
                        continue;
                    }
                    if (depth == kMaxBaseDepth) {
                        classFaults[top].push_back({m_defined[top].file, m_defined[top].line,
                                                    "the bases of class \"" + m_defined[top].name +
                                                        "\" are nested too deeply"});
                        continue;
                    }
                    gather(top, found->second, depth + 1);
                }
                onPath[index] = 0;
                taken[index] = round;
                order.push_back(index);
            };

        std::unordered_map<std::string_view, std::size_t> at;  // where each key name stands
        for (std::size_t index = first; index < last; ++index) {
            order.clear();
            ++round;
            gather(index, index, 0);

            auto resolved = std::make_unique<ResolvedClass>();
            const ClassDefinition& definition = m_defined[index];
            resolved->name = definition.name;
            resolved->kind = definition.kind;
            at.clear();
            for (const std::size_t part : order) {
                resolved->knownFlags |= m_defined[part].implicitFlags;
                for (const KeyDefinition& key : m_defined[part].keys) {
                    const auto [where, fresh] = at.emplace(key.name, resolved->keys.size());
                    if (fresh) {
                        resolved->keys.push_back(&key);
                    } else {
                        resolved->keys[where->second] = &key;
                    }
                }
            }
            resolved->flagsDefined = resolved->knownFlags != 0;
            std::size_t slots = 1;
            while (slots < 2 * resolved->keys.size()) {
                slots *= 2;
            }
            resolved->m_slots.assign(resolved->keys.empty() ? 0 : slots, 0);
            resolved->m_keyNames.reserve(resolved->keys.size());
            for (std::size_t k = 0; k < resolved->keys.size(); ++k) {
                const KeyDefinition& key = *resolved->keys[k];
                std::size_t slot = hashName(key.name) & (slots - 1);
                while (resolved->m_slots[slot] != 0) {
                    slot = (slot + 1) & (slots - 1);
                }
                resolved->m_slots[slot] = static_cast<std::uint32_t>(k + 1);
                resolved->m_keyNames.push_back(key.name);
                if (key.isFlags()) {
                    for (const KeyChoice& choice : key.choices) {
                        const unsigned long bit = std::strtoul(choice.value.c_str(), nullptr, 10);
                        resolved->knownFlags |= static_cast<std::uint32_t>(bit);
                    }
                    resolved->flagsDefined = true;
                }
            }
            m_resolved[index] = std::move(resolved);
        }
    };
    constexpr std::size_t kLeastShare = 512;
    const std::size_t shares = std::clamp<std::size_t>(
        count / kLeastShare, 1, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::int64_t> starts;
    for (std::size_t k = 0; k <= shares; ++k) {
        starts.push_back(static_cast<std::int64_t>(count * k / shares));
    }
    readParts(starts, [&](std::size_t, std::int64_t first, std::int64_t last) {
        resolveRange(static_cast<std::size_t>(first), static_cast<std::size_t>(last));
    });
    for (std::vector<DefinitionsFault>& each : classFaults) {
        std::move(each.begin(), each.end(), std::back_inserter(faults));
    }
    for (const auto& resolved : m_resolved) {
        if (resolved->kind != ClassKind::Base) {
            m_entityClasses.emplace(resolved->name, resolved.get());
            m_entityNames.push_back(resolved->name);
        }
    }
    return faults;
}

const ResolvedClass* EntityDefinitions::find(std::string_view classname) const {
    const auto found = m_entityClasses.find(classname);
    return found == m_entityClasses.end() ? nullptr : found->second;
}

std::optional<std::string> EntityDefinitions::nearestClass(std::string_view classname) const {
    return nearestName(classname, m_entityNames);
}

std::size_t EntityDefinitions::entityClassCount() const {
    return m_entityClasses.size();
}

}  // namespace vantor::entities
