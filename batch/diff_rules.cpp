#include "batch/diff_rules.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>

#include "batch/apply_rules.h"
#include "batch/rule_writing.h"
#include "entities/ascii_case.h"

namespace vantor::batch {

using entities::asciiLower;
using entities::equalsIgnoringAsciiCase;

namespace {

constexpr std::int64_t kNoPartner = -1;
// Indents of a block's pairs, and of a modify: block's sub-blocks' pairs.
constexpr std::size_t kBlockIndent = 4;
constexpr std::size_t kSubIndent = 8;

// A pair as rules compare it: key and value ignoring ASCII case.
std::uint64_t foldedHash(const KeyValue& pair) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    const auto add = [&h](std::string_view bytes) {
        for (const char c : bytes) {
            h = (h ^ static_cast<unsigned char>(asciiLower(c))) * 0x100000001B3ull;
        }
    };
    add(pair.key);
    h = (h ^ 0x100u) * 0x100000001B3ull;
    add(pair.value);
    return h ^ (h >> 29);
}

bool sameFolded(const KeyValue& x, const KeyValue& y) {
    return equalsIgnoringAsciiCase(x.key, y.key) && equalsIgnoringAsciiCase(x.value, y.value);
}

// Each entity of B's partner in A, as the diff aligned them, and whether it changed.
struct Partners {
    std::vector<std::int64_t> ofB;
    std::vector<bool> changed;
};

Partners partnersOf(const DiffSide& a, const DiffSide& b, const EntityDiff& diff) {
    Partners p{std::vector<std::int64_t>(b.size(), kNoPartner), std::vector<bool>(b.size())};
    std::size_t i = 0;
    std::size_t j = 0;
    const auto keep = [&](std::size_t untilA, std::size_t untilB) {
        while (i < untilA && j < untilB && i < a.size() && j < b.size()) {
            p.ofB[j++] = static_cast<std::int64_t>(i++);
        }
    };
    for (const EntityDifference& d : diff.differences) {
        switch (d.kind) {
            case EntityDifference::Kind::Removed:
                keep(d.a, b.size());
                i = d.a + 1;
                break;
            case EntityDifference::Kind::Added:
                keep(a.size(), d.b);
                j = d.b + 1;
                break;
            case EntityDifference::Kind::Changed:
                keep(d.a, d.b);
                p.ofB[d.b] = static_cast<std::int64_t>(d.a);
                p.changed[d.b] = true;
                i = d.a + 1;
                j = d.b + 1;
                break;
        }
    }
    keep(a.size(), b.size());
    return p;
}

Rule ruleOf(const DiffRuleBlock& block, RuleDialect dialect) {
    Rule rule;
    rule.dialect = dialect;
    rule.section = block.kind == DiffRuleBlock::Kind::Filter   ? RuleSection::Filter
                   : block.kind == DiffRuleBlock::Kind::Modify ? RuleSection::Modify
                                                               : RuleSection::Add;
    for (const KeyValue& pair : block.match) {
        rule.match.push_back(
            {std::string(pair.key), ValueMatcher::literal(std::string(pair.value))});
    }
    for (const KeyValue& pair : block.remove) {
        rule.remove.push_back(
            {std::string(pair.key), ValueMatcher::literal(std::string(pair.value))});
    }
    const auto literals = [](const std::vector<KeyValue>& pairs) {
        std::vector<LiteralPair> out;
        for (const KeyValue& pair : pairs) {
            out.push_back({std::string(pair.key), std::string(pair.value)});
        }
        return out;
    };
    rule.replace = literals(block.replace);
    rule.insert = literals(block.insert);
    rule.set = literals(block.set);
    return rule;
}

void addOnce(std::vector<KeyValue>& out, const KeyValue& pair, bool byKeyOnly) {
    const bool known = std::any_of(out.begin(), out.end(), [&](const KeyValue& there) {
        return byKeyOnly ? equalsIgnoringAsciiCase(there.key, pair.key) : sameFolded(there, pair);
    });
    if (!known) {
        out.push_back(pair);
    }
}

bool writable(RuleDialect dialect, PairRole role, const std::vector<KeyValue>& pairs,
              std::size_t indent) {
    return std::all_of(pairs.begin(), pairs.end(), [&](const KeyValue& pair) {
        return pairLine(dialect, role, pair.key, pair.value, indent).has_value();
    });
}

// Whether the block's changes, run on from, give to exactly.
bool gives(const DiffRuleBlock& block, RuleDialect dialect, const std::vector<KeyValue>& from,
           const std::vector<KeyValue>& to) {
    // The changed pairs are views into the rule's texts, so the rule outlives the comparison.
    const Rule rule = ruleOf(block, dialect);
    std::vector<KeyValue> pairs = from;
    modifyPairs(rule, pairs);
    return pairs == to;
}

// The changes of a modify: block of the "key" "value" form from one entity's pairs to the
// other's: the pairs of B that A has in order are kept (with replace: where the value differs),
// the rest of A deleted, the rest of B inserted; failing that, every pair deleted and B's
// inserted. False when the form cannot say it.
bool modifyChanges(const std::vector<KeyValue>& from, const std::vector<KeyValue>& to,
                   DiffRuleBlock& block) {
    std::vector<bool> kept(from.size(), false);
    std::size_t i = 0;
    std::size_t j = 0;
    for (; j < to.size(); ++j) {
        std::size_t f = i;
        while (f < from.size() && from[f].key != to[j].key) {
            ++f;
        }
        if (f == from.size()) {
            break;
        }
        kept[f] = true;
        if (from[f].value != to[j].value) {
            addOnce(block.replace, {from[f].key, to[j].value}, true);
        }
        i = f + 1;
    }
    for (std::size_t k = 0; k < from.size(); ++k) {
        if (!kept[k]) {
            addOnce(block.remove, from[k], false);
        }
    }
    block.insert.assign(to.begin() + static_cast<std::ptrdiff_t>(j), to.end());
    const auto fits = [&] {
        return writable(RuleDialect::Modify, PairRole::Pattern, block.remove, kSubIndent) &&
               writable(RuleDialect::Modify, PairRole::Literal, block.replace, kSubIndent) &&
               writable(RuleDialect::Modify, PairRole::Literal, block.insert, kSubIndent) &&
               gives(block, RuleDialect::Modify, from, to);
    };
    if (fits()) {
        return true;
    }
    block.remove.clear();
    block.replace.clear();
    for (const KeyValue& pair : from) {
        addOnce(block.remove, pair, false);
    }
    block.insert = to;
    return fits();
}

// The same for a with: block of the key=value form: keys B lacks removed, changed values set,
// new keys appended; failing that, every key removed and B's pairs set in order.
bool withChanges(const std::vector<KeyValue>& from, const std::vector<KeyValue>& to,
                 DiffRuleBlock& block) {
    const auto withKey = [](const std::vector<KeyValue>& pairs, std::string_view key) {
        std::vector<KeyValue> out;
        for (const KeyValue& pair : pairs) {
            if (equalsIgnoringAsciiCase(pair.key, key)) {
                out.push_back(pair);
            }
        }
        return out;
    };
    std::vector<KeyValue> done;  // keys settled, by their first pair
    for (const KeyValue& pair : from) {
        if (std::any_of(done.begin(), done.end(), [&](const KeyValue& there) {
                return equalsIgnoringAsciiCase(there.key, pair.key);
            })) {
            continue;
        }
        done.push_back(pair);
        const std::vector<KeyValue> now = withKey(to, pair.key);
        if (now.empty()) {
            block.set.push_back({pair.key, std::string_view()});
        } else if (std::any_of(now.begin(), now.end(),
                               [&](const KeyValue& p) { return p.value != pair.value; })) {
            block.set.push_back({pair.key, now.front().value});
        }
    }
    for (const KeyValue& pair : to) {
        if (withKey(from, pair.key).empty()) {
            block.set.push_back(pair);
        }
    }
    const auto fits = [&] {
        return std::all_of(block.set.begin(), block.set.end(),
                           [](const KeyValue& p) {
                               return pairLine(RuleDialect::Replace, PairRole::Literal, p.key,
                                               p.value, kBlockIndent)
                                   .has_value();
                           }) &&
               gives(block, RuleDialect::Replace, from, to);
    };
    if (fits()) {
        return true;
    }
    block.set.clear();
    for (const KeyValue& pair : from) {
        addOnce(block.set, {pair.key, std::string_view()}, true);
    }
    block.set.insert(block.set.end(), to.begin(), to.end());
    return fits();
}

// Why B's entity cannot be an add: block of the form, or empty.
std::string addProblem(const std::vector<KeyValue>& pairs, RuleDialect dialect, std::size_t b) {
    if (dialect == RuleDialect::Modify) {
        return writable(dialect, PairRole::Literal, pairs, kBlockIndent)
                   ? std::string()
                   : "a pair the \"key\" \"value\" form cannot hold (an empty key or value, or a "
                     "line longer than servers read)";
    }
    const bool emptyValue =
        std::any_of(pairs.begin(), pairs.end(), [](const KeyValue& p) { return p.value.empty(); });
    if (emptyValue || !writable(dialect, PairRole::Literal, pairs, kBlockIndent)) {
        return "a pair the key=value form cannot hold (an empty key or value, or a key with "
               "\"=\")";
    }
    const auto classname = std::find_if(pairs.begin(), pairs.end(), [](const KeyValue& p) {
        return equalsIgnoringAsciiCase(p.key, "classname");
    });
    if (classname == pairs.end()) {
        return "no \"classname\", without which the key=value form adds nothing";
    }
    if (b != 0 && equalsIgnoringAsciiCase(classname->value, "worldspawn")) {
        return "a worldspawn, which the key=value form adds before every entity";
    }
    return {};
}

// The pairs that could tell an entity apart, best first: those the block leaves as they are,
// that the form can write as a pattern, named keys first.
// With changed set, those the block changes instead (as A has them).
std::vector<KeyValue> matchCandidates(const std::vector<KeyValue>& from,
                                      const std::vector<KeyValue>& to, RuleDialect dialect,
                                      bool changed = false) {
    std::vector<KeyValue> left = to;
    std::vector<KeyValue> candidates;
    for (const KeyValue& pair : from) {
        const auto there = std::find(left.begin(), left.end(), pair);
        const bool kept = there != left.end();
        if (kept) {
            left.erase(there);
        }
        if (kept == changed) {
            continue;
        }
        const std::size_t indent = dialect == RuleDialect::Modify ? kSubIndent : kBlockIndent;
        if (pairLine(dialect, PairRole::Pattern, pair.key, pair.value, indent)) {
            addOnce(candidates, pair, false);
        }
    }
    const auto rank = [](const KeyValue& pair) {
        constexpr std::string_view kOrder[] = {"targetname", "hammerid", "id", "origin",
                                               "classname"};
        for (std::size_t k = 0; k < std::size(kOrder); ++k) {
            if (equalsIgnoringAsciiCase(pair.key, kOrder[k])) {
                return k;
            }
        }
        return std::size(kOrder);
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const KeyValue& x, const KeyValue& y) { return rank(x) < rank(y); });
    return candidates;
}

// The entities a match: could meet when its block runs: A's entities that are not filtered
// (as they were), and B's of those a modify changes (as they become), each pair a match could
// use filed under the entities that hold it, in one sorted table.
class MatchPool {
public:
    MatchPool(const DiffSide& a, const DiffSide& b, RuleDialect dialect)
        : m_a(a), m_b(b), m_dialect(dialect) {}

    void want(const std::vector<KeyValue>& candidates) {
        for (const KeyValue& pair : candidates) {
            m_wanted.push_back(foldedHash(pair));
        }
    }

    // Files the pairs some block may match by, of every entity that holds them.
    void fill(const std::vector<bool>& filtered, const std::vector<std::size_t>& changedB) {
        m_filtered = &filtered;
        std::sort(m_wanted.begin(), m_wanted.end());
        m_wanted.erase(std::unique(m_wanted.begin(), m_wanted.end()), m_wanted.end());
        // Entities are filed in the order of their numbers, so counting each pair's holders
        // sorts the table by pair, then number, without a sort.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> hits;  // the pair's place, id
        const auto file = [&](std::uint32_t id, const std::vector<KeyValue>& pairs) {
            for (const KeyValue& pair : pairs) {
                const std::uint64_t hash = foldedHash(pair);
                const auto at = std::lower_bound(m_wanted.begin(), m_wanted.end(), hash);
                if (at != m_wanted.end() && *at == hash) {
                    hits.emplace_back(static_cast<std::uint32_t>(at - m_wanted.begin()), id);
                }
            }
        };
        for (std::size_t i = 0; i < m_a.size(); ++i) {
            file(static_cast<std::uint32_t>(i), m_a.pairsOf(i));
        }
        for (const std::size_t j : changedB) {
            file(static_cast<std::uint32_t>(m_a.size() + j), m_b.pairsOf(j));
        }
        std::vector<std::size_t> next(m_wanted.size() + 1, 0);
        for (const auto& hit : hits) {
            ++next[hit.first + 1];
        }
        std::partial_sum(next.begin(), next.end(), next.begin());
        m_filed.resize(hits.size());
        for (const auto& [place, id] : hits) {
            m_filed[next[place]++] = {m_wanted[place], id};
        }
        m_wanted = {};
    }

    // An entity other than the block's own that the pairs match, or none.
    std::optional<std::uint32_t> other(const std::vector<KeyValue>& match,
                                       const DiffRuleBlock& block) {
        const bool modify = block.kind == DiffRuleBlock::Kind::Modify;
        const auto alive = [&](std::uint32_t id) {
            if (id < m_a.size()) {
                return id != block.a && !(*m_filtered)[id];
            }
            return modify && id - m_a.size() != block.b;
        };
        if (match.size() == 1) {
            // One pair matches every entity that holds it.
            for (const Filed& filed : holders(match.front())) {
                if (alive(filed.id)) {
                    return filed.id;
                }
            }
            return std::nullopt;
        }
        // An entity the pattern matches holds one of its pairs at least; in the "key" "value"
        // form it may hold another twice in place of one it lacks. So the holders of the pair
        // held by the fewest are tried, with those that hold some pair twice.
        std::vector<std::span<const Filed>> lists;
        for (const KeyValue& pair : match) {
            lists.push_back(holders(pair));
        }
        const auto fewest =
            std::min_element(lists.begin(), lists.end(),
                             [](const auto& x, const auto& y) { return x.size() < y.size(); });
        m_ids.clear();
        for (const Filed& filed : *fewest) {
            m_ids.push_back(filed.id);
        }
        if (m_dialect == RuleDialect::Modify) {
            for (const std::span<const Filed>& list : lists) {
                for (std::size_t k = 1; k < list.size(); ++k) {
                    if (list[k - 1].id == list[k].id) {
                        m_ids.push_back(list[k].id);
                    }
                }
            }
        }
        std::optional<Rule> rule;
        for (const std::uint32_t id : m_ids) {
            if (!alive(id)) {
                continue;
            }
            // Filed hits tell most apart; the pattern's own test decides.
            std::size_t hits = 0;
            for (const std::span<const Filed>& list : lists) {
                const auto [from, to] = std::equal_range(
                    list.begin(), list.end(), id,
                    [](const auto& x, const auto& y) { return idOf(x) < idOf(y); });
                const auto held = static_cast<std::size_t>(to - from);
                hits += m_dialect == RuleDialect::Modify ? held : std::min<std::size_t>(held, 1);
            }
            if (hits < match.size()) {
                continue;
            }
            const std::vector<KeyValue> pairs =
                id < m_a.size() ? m_a.pairsOf(id) : m_b.pairsOf(id - m_a.size());
            if (!rule) {
                DiffRuleBlock filter;
                filter.match = match;
                rule = ruleOf(filter, m_dialect);
            }
            if (ruleMatches(*rule, pairs)) {
                return id;
            }
        }
        return std::nullopt;
    }

    std::size_t sizeOfA() const { return m_a.size(); }

private:
    const DiffSide& m_a;
    const DiffSide& m_b;
    const RuleDialect m_dialect;
    const std::vector<bool>* m_filtered = nullptr;
    struct Filed {
        std::uint64_t hash;
        std::uint32_t id;
        bool operator<(const Filed& other) const {
            return hash != other.hash ? hash < other.hash : id < other.id;
        }
    };
    static std::uint32_t idOf(const Filed& filed) { return filed.id; }
    static std::uint32_t idOf(std::uint32_t id) { return id; }

    // The entities that hold the pair, by their number.
    std::span<const Filed> holders(const KeyValue& pair) const {
        const std::uint64_t hash = foldedHash(pair);
        const auto first = std::lower_bound(
            m_filed.begin(), m_filed.end(), hash,
            [](const Filed& filed, std::uint64_t wanted) { return filed.hash < wanted; });
        auto last = first;
        while (last != m_filed.end() && last->hash == hash) {
            ++last;
        }
        return {first, last};
    }

    std::vector<std::uint64_t> m_wanted;
    std::vector<Filed> m_filed;
    std::vector<std::uint32_t> m_ids;
};

// The fewest candidates that match the block's entity alone: one, then two or three of the
// first few, then all of them.
void chooseMatch(const std::vector<KeyValue>& candidates, MatchPool& pool, DiffRuleBlock& block) {
    constexpr std::size_t kCombined = 8;
    const std::size_t few = std::min(candidates.size(), kCombined);
    std::vector<KeyValue> match;
    for (const KeyValue& one : candidates) {
        match = {one};
        if (!pool.other(match, block)) {
            block.match = match;
            return;
        }
    }
    for (std::size_t x = 0; x < few; ++x) {
        for (std::size_t y = x + 1; y < few; ++y) {
            match = {candidates[x], candidates[y]};
            if (!pool.other(match, block)) {
                block.match = match;
                return;
            }
        }
    }
    for (std::size_t x = 0; x < few; ++x) {
        for (std::size_t y = x + 1; y < few; ++y) {
            for (std::size_t z = y + 1; z < few; ++z) {
                match = {candidates[x], candidates[y], candidates[z]};
                if (!pool.other(match, block)) {
                    block.match = match;
                    return;
                }
            }
        }
    }
    block.match = candidates;
    const auto twin = candidates.empty() ? std::nullopt : pool.other(candidates, block);
    if (!candidates.empty() && !twin) {
        return;
    }
    block.unique = false;
    if (candidates.empty()) {
        block.problem = "no pair that the block leaves as it is can be written as a pattern";
    } else if (*twin < pool.sizeOfA()) {
        block.problem = "its pairs match entity " + std::to_string(*twin + 1) + " of A as well";
    } else {
        block.problem = "its pairs match entity " + std::to_string(*twin - pool.sizeOfA() + 1) +
                        " of B as well, once changed";
    }
}

// Entities B only moved: an entity of A the diff removed and one it added with the same pairs
// become partners, the first of each in turn, so that the entity keeps its place. B's first
// entity and A's before its partner take no part, so that the first stays first.
void pairMoved(const DiffSide& a, const DiffSide& b, Partners& p) {
    std::vector<bool> taken(a.size(), false);
    for (const std::int64_t i : p.ofB) {
        if (i != kNoPartner) {
            taken[static_cast<std::size_t>(i)] = true;
        }
    }
    const std::size_t from =
        b.size() > 0 && p.ofB[0] != kNoPartner ? static_cast<std::size_t>(p.ofB[0]) : 0;
    // Equal entities share their number, on both sides once they are diffed.
    std::vector<std::pair<std::uint32_t, std::size_t>> removed;
    for (std::size_t i = from; i < a.size(); ++i) {
        if (!taken[i]) {
            removed.emplace_back(a.ids()[i], i);
        }
    }
    if (removed.empty()) {
        return;
    }
    std::sort(removed.begin(), removed.end());
    // Of the entities of one number, those taken are the first few: counted at the first.
    std::vector<std::size_t> used(removed.size(), 0);
    for (std::size_t j = 1; j < b.size(); ++j) {
        if (p.ofB[j] != kNoPartner) {
            continue;
        }
        const std::uint32_t id = b.ids()[j];
        const auto first = static_cast<std::size_t>(
            std::lower_bound(removed.begin(), removed.end(), std::make_pair(id, from)) -
            removed.begin());
        const std::size_t at = first < removed.size() ? first + used[first] : first;
        if (at < removed.size() && removed[at].first == id) {
            ++used[first];
            p.ofB[j] = static_cast<std::int64_t>(removed[at].second);
        }
    }
}

bool isWorldspawn(const DiffSide& side, std::size_t index) {
    return equalsIgnoringAsciiCase(side.valueOf(index, "classname"), "worldspawn");
}

// Whether the form adds B's entity before every other: the key=value form's worldspawn.
bool addedFirst(RuleDialect dialect, const DiffSide& b, std::size_t j) {
    return dialect == RuleDialect::Replace && j == 0 && isWorldspawn(b, 0);
}

// The order the rules give B's entities in, and how far it is from B's: kept entities in A's
// order, then the added ones; those out of B's order are counted.
void settleOrder(const DiffSide& a, const DiffSide& b, const std::vector<std::int64_t>& kept,
                 DiffRules& rules) {
    std::vector<std::int64_t> keeperOf(a.size(), kNoPartner);
    std::int64_t lastKept = -1;
    for (std::size_t j = 0; j < b.size(); ++j) {
        if (kept[j] != kNoPartner) {
            keeperOf[static_cast<std::size_t>(kept[j])] = static_cast<std::int64_t>(j);
            lastKept = static_cast<std::int64_t>(j);
        }
    }
    rules.order.clear();
    rules.order.reserve(b.size());
    const bool firstAdded =
        b.size() > 0 && kept[0] == kNoPartner && addedFirst(rules.dialect, b, 0);
    if (firstAdded) {
        rules.order.push_back(0);
    }
    // The fewest kept entities B moved are those off a longest run in B's order.
    std::vector<std::size_t> runEnds;
    std::size_t keptCount = 0;
    for (const std::int64_t j : keeperOf) {
        if (j == kNoPartner) {
            continue;
        }
        const auto at = static_cast<std::size_t>(j);
        rules.order.push_back(at);
        ++keptCount;
        const auto end = std::lower_bound(runEnds.begin(), runEnds.end(), at);
        if (end == runEnds.end()) {
            runEnds.push_back(at);
        } else {
            *end = at;
        }
    }
    rules.keptInPlace = keptCount - runEnds.size();
    rules.addedAtEnd = 0;
    for (std::size_t j = firstAdded ? 1 : 0; j < b.size(); ++j) {
        if (kept[j] == kNoPartner) {
            rules.order.push_back(j);
            rules.addedAtEnd += static_cast<std::int64_t>(j) < lastKept ? 1 : 0;
        }
    }
}

}  // namespace

DiffRules planDiffRules(const DiffSide& a, const DiffSide& b, const EntityDiff& diff,
                        RuleDialect dialect, RuleOrder order) {
    DiffRules rules;
    rules.dialect = dialect;
    const bool exact = order == RuleOrder::Exact;
    Partners partners = partnersOf(a, b, diff);
    if (!exact) {
        pairMoved(a, b, partners);
    }

    // The entity of A each entity of B keeps, left or changed in place. For B's exact order,
    // none from the first entity of B that cannot be kept on.
    std::vector<std::int64_t> kept(b.size(), kNoPartner);
    std::vector<DiffRuleBlock> modifies;
    for (std::size_t j = 0; j < b.size(); ++j) {
        if (partners.ofB[j] == kNoPartner) {
            if (exact) {
                break;
            }
            continue;
        }
        if (partners.changed[j]) {
            DiffRuleBlock block;
            block.kind = DiffRuleBlock::Kind::Modify;
            block.a = static_cast<std::size_t>(partners.ofB[j]);
            block.b = j;
            const std::vector<KeyValue> from = a.pairsOf(block.a);
            const std::vector<KeyValue> to = b.pairsOf(j);
            const bool fits = dialect == RuleDialect::Modify ? modifyChanges(from, to, block)
                                                             : withChanges(from, to, block);
            if (!fits) {
                if (exact) {
                    break;
                }
                continue;
            }
            modifies.push_back(std::move(block));
        }
        kept[j] = partners.ofB[j];
    }
    // A worldspawn added would come last; only B's order itself keeps it first.
    if (!exact && b.size() > 0 && kept[0] == kNoPartner && isWorldspawn(b, 0) &&
        !addedFirst(dialect, b, 0)) {
        return planDiffRules(a, b, diff, dialect, RuleOrder::Exact);
    }

    std::vector<bool> filtered(a.size(), true);
    for (const std::int64_t i : kept) {
        if (i != kNoPartner) {
            filtered[static_cast<std::size_t>(i)] = false;
        }
    }
    std::vector<DiffRuleBlock> filters;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (filtered[i]) {
            DiffRuleBlock block;
            block.kind = DiffRuleBlock::Kind::Filter;
            block.a = i;
            filters.push_back(std::move(block));
        }
    }

    MatchPool pool(a, b, dialect);
    std::vector<std::vector<KeyValue>> filterCandidates;
    for (const DiffRuleBlock& block : filters) {
        const std::vector<KeyValue> pairs = a.pairsOf(block.a);
        filterCandidates.push_back(matchCandidates(pairs, pairs, dialect));
        pool.want(filterCandidates.back());
    }
    // An entity moved or renamed is often told apart only by what the block changes: its match
    // may then take A's values of those pairs too, which the block meets before it changes them.
    std::vector<std::vector<KeyValue>> modifyCandidates;
    std::vector<std::vector<KeyValue>> changedCandidates;
    std::vector<std::size_t> changedB;
    for (const DiffRuleBlock& block : modifies) {
        const std::vector<KeyValue> from = a.pairsOf(block.a);
        const std::vector<KeyValue> to = b.pairsOf(block.b);
        modifyCandidates.push_back(matchCandidates(from, to, dialect));
        changedCandidates.push_back(matchCandidates(from, to, dialect, true));
        pool.want(modifyCandidates.back());
        pool.want(changedCandidates.back());
        changedB.push_back(block.b);
    }
    pool.fill(filtered, changedB);
    for (std::size_t k = 0; k < filters.size(); ++k) {
        chooseMatch(filterCandidates[k], pool, filters[k]);
    }
    for (std::size_t k = 0; k < modifies.size(); ++k) {
        DiffRuleBlock& block = modifies[k];
        chooseMatch(modifyCandidates[k], pool, block);
        if (block.unique || changedCandidates[k].empty()) {
            continue;
        }
        std::vector<KeyValue> more = modifyCandidates[k];
        more.insert(more.end(), changedCandidates[k].begin(), changedCandidates[k].end());
        block.unique = true;
        block.problem.clear();
        chooseMatch(more, pool, block);
    }

    const auto keptCount = static_cast<std::size_t>(
        std::count_if(kept.begin(), kept.end(), [](std::int64_t i) { return i != kNoPartner; }));
    rules.blocks.reserve(filters.size() + modifies.size() + b.size() - keptCount);
    for (DiffRuleBlock& block : filters) {
        rules.blocks.push_back(std::move(block));
    }
    for (DiffRuleBlock& block : modifies) {
        rules.blocks.push_back(std::move(block));
    }
    for (std::size_t j = 0; j < b.size(); ++j) {
        if (kept[j] != kNoPartner) {
            continue;
        }
        DiffRuleBlock block;
        block.kind = DiffRuleBlock::Kind::Add;
        block.b = j;
        block.insert = b.pairsOf(j);
        block.problem = addProblem(block.insert, dialect, j);
        rules.blocks.push_back(std::move(block));
    }
    settleOrder(a, b, kept, rules);
    rules.problems = static_cast<std::size_t>(
        std::count_if(rules.blocks.begin(), rules.blocks.end(),
                      [](const DiffRuleBlock& block) { return !block.problem.empty(); }));
    return rules;
}

}  // namespace vantor::batch
