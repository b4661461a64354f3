/*
 * Flattens an entity tree into arrays so that a filter text is answered mostly by scanning one
 * string. A build joins the entities' lines in that string, and a table of start offsets with one
 * extra end mark cuts it back into entities. The filter goes through the classnames in tree order
 * and writes the ordinals it lets through as one run per classname, from which rows are looked up.
 * Later changes are patched in without renumbering, but they leave the shown runs alone, so the
 * filter must run again before rows reflect them.
 */
#include "app/entity_index.h"

#include <algorithm>
#include <cstring>

namespace vantor::app {

using entities::kTreeRoot;
using entities::TreeItem;

namespace {

constexpr std::string_view kTargetname = "targetname = ";
constexpr std::string_view kOrigin = "origin = ";

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool contains(std::string_view text, std::string_view needle) {
    return text.find(needle) != std::string_view::npos;
}

// Refusing a space sends a text such as "origin = 0" to the plain search, where it can match a
// line as it is written.
bool isQueryKey(std::string_view key) {
    return !key.empty() && key.front() != '!' &&
           key.find_first_of(" =~?\"") == std::string_view::npos;
}

}  // namespace

// A filter text read as a question about one pair. The key must match from the line's start, so a
// query for "name" does not take a "targetname" line.
struct EntityIndex::PairQuery {
    enum class Kind { Equals, Contains, Has, Lacks };
    Kind kind = Kind::Has;
    std::string prefix;  // the key's line texts begin with it: "key = "
    std::string text;

    // Reads the forms key=value, key~text, key? and !key?; false for any other text.
    bool parse(std::string_view lower) {
        // A trailing question mark counts only after a sound key: "!origin?" becomes Lacks with
        // the prefix "origin = ", while "a=b?" fails here and is read below as key "a" with the
        // value "b?".
        if (lower.ends_with('?')) {
            std::string_view key = lower.substr(0, lower.size() - 1);
            kind = key.starts_with('!') ? Kind::Lacks : Kind::Has;
            if (kind == Kind::Lacks) {
                key.remove_prefix(1);
            }
            if (isQueryKey(key)) {
                prefix = std::string(key) + " = ";
                return true;
            }
        }
        // The first mark splits the text, so "a=b=c" asks for the value "b=c". What follows the
        // mark is not trimmed and may be empty; Contains then takes any pair with the key.
        const std::size_t mark = lower.find_first_of("=~");
        if (mark == std::string_view::npos || !isQueryKey(lower.substr(0, mark))) {
            return false;
        }
        kind = lower[mark] == '=' ? Kind::Equals : Kind::Contains;
        prefix = std::string(lower.substr(0, mark)) + " = ";
        text = std::string(lower.substr(mark + 1));
        return true;
    }

    bool lineMatches(std::string_view line) const {
        if (!line.starts_with(prefix)) {
            return false;
        }
        const std::string_view value = line.substr(prefix.size());
        switch (kind) {
            case Kind::Equals:
                return value == text;
            case Kind::Contains:
                return contains(value, text);
            // Both answer only whether the key is there; takes turns the result round for Lacks,
            // since absence is known only after the last line.
            case Kind::Has:
            case Kind::Lacks:
                return true;
        }
        return false;
    }

    // Whether an entity with these lines (the classname item's text among them) is shown.
    template <typename Lines>
    bool takes(Lines&& forEachLine) const {
        const bool found = forEachLine([this](std::string_view line) { return lineMatches(line); });
        return kind == Kind::Lacks ? !found : found;
    }
};

void EntityIndex::clear() {
    m_tree = nullptr;
    m_classnames.clear();
    m_entities.clear();
    m_lines.clear();
    m_linesStart.clear();
    m_ordinalOfItem.clear();
    m_shown.clear();
    m_shownClassnames.clear();
    m_order.clear();
    m_filtered = false;
}

// The first pass counts the entities so that the arrays are sized once, the second fills them. A
// classname's entities get consecutive ordinals, so firstEntity and count describe them all.
void EntityIndex::build(const entities::EntityTree& tree) {
    clear();
    m_tree = &tree;
    const std::size_t classnames = tree.childCount(kTreeRoot);
    m_classnames.reserve(classnames);
    std::size_t entities = 0;
    for (std::size_t c = 0; c < classnames; ++c) {
        entities += tree.childCount(tree.child(kTreeRoot, c));
    }
    m_entities.reserve(entities);
    m_linesStart.reserve(entities + 1);
    // Lines run to some twenty bytes; a guess that spares most of the copying as it grows.
    m_lines.reserve(tree.itemCount() * 24);
    for (std::size_t c = 0; c < classnames; ++c) {
        Classname classname;
        classname.item = tree.child(kTreeRoot, c);
        classname.firstEntity = static_cast<std::uint32_t>(m_entities.size());
        const std::size_t count = tree.childCount(classname.item);
        classname.count = static_cast<std::uint32_t>(count);
        for (std::size_t e = 0; e < count; ++e) {
            Entity entity;
            entity.item = tree.child(classname.item, e);
            entity.classname = static_cast<std::uint32_t>(c);
            m_linesStart.push_back(m_lines.size());
            entity.beside = appendLines(entity.item, m_lines);
            m_entities.push_back(entity);
        }
        m_classnames.push_back(classname);
        m_order.push_back(static_cast<std::uint32_t>(c));
    }
    // The end mark gives the last entity an end like the others: three entities of 50, 70 and 30
    // bytes leave 0, 50, 120, 150.
    m_linesStart.push_back(m_lines.size());
    m_ordinalOfItem.assign(tree.itemCount() + 1, -1);
    for (std::size_t e = 0; e < m_entities.size(); ++e) {
        m_ordinalOfItem[m_entities[e].item] = static_cast<std::int32_t>(e);
    }
    filter({});
}

// The first line of each kind wins, and an origin counts only if no targetname turns up: with
// origin in row 1 and targetname in row 3 the result is 3.
std::int32_t EntityIndex::appendLines(TreeItem item, std::string& out) const {
    int origin = -1;
    std::int32_t beside = -1;
    const std::size_t lines = m_tree->childCount(item);
    for (std::size_t l = 0; l < lines; ++l) {
        const std::string_view line = m_tree->text(m_tree->child(item, l));
        out.append(line);
        out.push_back('\n');
        if (beside < 0 && line.starts_with(kTargetname)) {
            beside = static_cast<std::int32_t>(l);
        } else if (origin < 0 && line.starts_with(kOrigin)) {
            origin = static_cast<int>(l);
        }
    }
    return beside >= 0 ? beside : origin;
}

// Replaces the entity's stretch of the joined text and shifts every later start, the end mark
// included. If entity 1 grows from 70 to 82 bytes, the starts 0, 50, 120, 150 become 0, 50, 132,
// 162.
void EntityIndex::updateEntity(std::uint32_t entity) {
    std::string lines;
    m_entities[entity].beside = appendLines(m_entities[entity].item, lines);
    const std::size_t start = m_linesStart[entity];
    const std::size_t old = m_linesStart[entity + 1] - start;
    m_lines.replace(start, old, lines);
    const auto delta = static_cast<std::ptrdiff_t>(lines.size()) - static_cast<std::ptrdiff_t>(old);
    for (std::size_t e = entity + 1; e < m_linesStart.size(); ++e) {
        m_linesStart[e] =
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_linesStart[e]) + delta);
    }
}

// The old end mark becomes the new entity's start, so only a new end mark is pushed. That works
// because the lines go to the very end of m_lines.
std::uint32_t EntityIndex::appendEntity(std::uint32_t classname, TreeItem item) {
    const auto ordinal = static_cast<std::uint32_t>(m_entities.size());
    Entity entity;
    entity.item = item;
    entity.classname = classname;
    entity.beside = appendLines(item, m_lines);
    m_entities.push_back(entity);
    m_linesStart.push_back(m_lines.size());
    m_classnames[classname].appended.push_back(ordinal);
    if (m_ordinalOfItem.size() <= item) {
        m_ordinalOfItem.resize(std::size_t{item} + 1, -1);
    }
    m_ordinalOfItem[item] = static_cast<std::int32_t>(ordinal);
    return ordinal;
}

void EntityIndex::appendClassnames(const std::vector<TreeItem>& items) {
    for (const TreeItem item : items) {
        Classname classname;
        classname.item = item;
        // An empty run whose start offset is the current end mark, so findIn can read it safely;
        // this classname's entities come in later through appendEntity.
        classname.firstEntity = static_cast<std::uint32_t>(m_entities.size());
        m_classnames.push_back(classname);
    }
    // The tree's order, which has the new items sorted in.
    std::vector<std::int64_t> ofItem(m_tree->itemCount() + 1, -1);
    for (std::size_t c = 0; c < m_classnames.size(); ++c) {
        ofItem[m_classnames[c].item] = static_cast<std::int64_t>(c);
    }
    m_order.clear();
    for (std::size_t row = 0; row < m_tree->childCount(kTreeRoot); ++row) {
        // Ordinals stay and only the order changes: a new classname 2 sorted between 0 and 1 gives
        // 0, 2, 1.
        if (const std::int64_t c = ofItem[m_tree->child(kTreeRoot, row)]; c >= 0) {
            m_order.push_back(static_cast<std::uint32_t>(c));
        }
    }
}

bool EntityIndex::removeLastEntity(std::uint32_t entity) {
    if (entity >= m_entities.size()) {
        return false;
    }
    // Appended entities come after the build's run, so the run may shrink only while that list is
    // empty. The entity's record and lines stay stored, but later filters no longer reach them.
    Classname& classname = m_classnames[m_entities[entity].classname];
    if (!classname.appended.empty() && classname.appended.back() == entity) {
        classname.appended.pop_back();
    } else if (classname.appended.empty() && classname.count > 0 &&
               classname.firstEntity + classname.count - 1 == entity) {
        --classname.count;
    } else {
        return false;
    }
    // Its ordinal stays taken, by no item: ordinals stand for the entities' places in the tree.
    m_ordinalOfItem[m_entities[entity].item] = -1;
    return true;
}

void EntityIndex::findPairs(const Classname& classname, const PairQuery& query) {
    const std::string_view label = m_tree->text(classname.item);
    const auto look = [&](std::uint32_t e) {
        const std::string_view lines = linesOf(e);
        const bool taken = query.takes([&](auto&& matches) {
            if (matches(label)) {
                return true;
            }
            std::size_t at = 0;
            while (at < lines.size()) {
                const std::size_t end = lines.find('\n', at);
                if (matches(lines.substr(at, end - at))) {
                    return true;
                }
                at = end + 1;
            }
            return false;
        });
        if (taken) {
            m_shown.push_back(e);
        }
    };
    for (std::uint32_t e = classname.firstEntity; e < classname.firstEntity + classname.count;
         ++e) {
        look(e);
    }
    for (const std::uint32_t e : classname.appended) {
        look(e);
    }
}

// The build's run is searched as one block, since its lines lie side by side. Appended entities
// may lie among those of other classnames and are searched one by one.
void EntityIndex::findIn(const Classname& classname, std::string_view needle) {
    const auto starts = m_linesStart.begin();
    std::size_t at = m_linesStart[classname.firstEntity];
    const std::size_t end = m_linesStart[classname.firstEntity + classname.count];
    while (at < end) {
        const void* hit = ::memmem(m_lines.data() + at, end - at, needle.data(), needle.size());
        if (hit == nullptr) {
            break;
        }
        const auto offset =
            static_cast<std::size_t>(static_cast<const char*>(hit) - m_lines.data());
        // The entity whose lines hold the hit; the search goes on with the next one.
        const auto next =
            std::upper_bound(starts + classname.firstEntity,
                             starts + classname.firstEntity + classname.count, offset);
        // With starts 0, 50, 120 and a hit at 60, next points to 120, so the hit is in entity 1
        // and the search resumes at 120. An entity with several hits is thus added once. For the
        // run's last entity, next is still readable as the following start or the end mark.
        const auto entity = static_cast<std::uint32_t>(next - starts - 1);
        m_shown.push_back(entity);
        at = *next;
    }
    for (const std::uint32_t e : classname.appended) {
        if (contains(linesOf(e), needle)) {
            m_shown.push_back(e);
        }
    }
}

void EntityIndex::filter(std::string_view text) {
    const std::string needle = lowerAscii(text);
    m_filtered = !needle.empty();
    m_shown.clear();
    m_shownClassnames.clear();
    // No line holds a line feed, so a text with one shows nothing.
    const bool findable = needle.find('\n') == std::string::npos;
    PairQuery query;
    const bool byPairs = findable && query.parse(needle);
    for (const std::uint32_t c : m_order) {
        Classname& classname = m_classnames[c];
        classname.firstShown = static_cast<std::uint32_t>(m_shown.size());
        if (byPairs) {
            findPairs(classname, query);
        } else if (findable && (!m_filtered || contains(m_tree->text(classname.item), needle))) {
            // With no filter, or with a hit in the classname's own text, its entities are all
            // shown without a look at their lines.
            for (std::uint32_t e = 0; e < classname.count; ++e) {
                m_shown.push_back(classname.firstEntity + e);
            }
            m_shown.insert(m_shown.end(), classname.appended.begin(), classname.appended.end());
        } else if (findable) {
            findIn(classname, needle);
        }
        classname.shown = static_cast<std::uint32_t>(m_shown.size()) - classname.firstShown;
        // Rows restart at 0 for each classname; an entity left out keeps the row of an earlier
        // filter.
        for (std::uint32_t row = 0; row < classname.shown; ++row) {
            m_entities[m_shown[classname.firstShown + row]].row = row;
        }
        if (classname.shown > 0) {
            classname.row = static_cast<std::uint32_t>(m_shownClassnames.size());
            m_shownClassnames.push_back(c);
        }
    }
}

}  // namespace vantor::app
