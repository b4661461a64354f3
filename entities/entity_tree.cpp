#include "entities/entity_tree.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "entities/entity_lines.h"
#include "entities/entity_text_file.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

namespace {

// Collects the item texts of one entity and adds it to the tree under its classname item. Each
// text is made as its line is read, straight from the reader's bytes.
class EntityAdder {
public:
    explicit EntityAdder(EntityTreeControl& tree) : m_tree(tree) {}

    // Returns whether the line passes the key/value checks.
    bool appendLine(std::string_view line) {
        const LineScan scan = scanLine(line);
        if (keyValueFault(line, scan) != KeyValueFault::None) {
            return false;
        }
        const std::size_t start = m_texts.size();
        appendItemText(m_texts, line, scan);
        m_spans.push_back({start, m_texts.size() - start, scan.classnameKeyAnyCase});
        return true;
    }

    // False when the tree takes no more items.
    bool addEntity() {
        if (m_spans.empty()) {
            return true;
        }
        const bool added = addCollected();
        m_texts.clear();
        m_spans.clear();
        return added;
    }

private:
    struct Span {
        std::size_t start;
        std::size_t size;
        bool classname;
    };
    struct ClassnameItem {
        TreeItem item = kTreeRoot;
        std::uint32_t entities = 0;
    };

    std::string_view textOf(const Span& span) const {
        return std::string_view(m_texts).substr(span.start, span.size);
    }

    bool addCollected() {
        std::string_view classname;
        for (const Span& span : m_spans) {
            if (span.classname) {
                classname = textOf(span);
                break;
            }
        }
        // Labels are lower-cased, so equal ignoring case is equal: no walk of the top level.
        auto entry = m_classnameItems.find(classname);
        if (entry == m_classnameItems.end()) {
            entry = m_classnameItems.emplace(std::string(classname), ClassnameItem{}).first;
            entry->second.item = m_tree.InsertItem(classname, kTreeRoot);
        }
        ClassnameItem& classnameItem = entry->second;
        if (classnameItem.item == kTreeRoot) {
            return false;
        }
        char digits[16];
        const char* end =
            std::to_chars(digits, digits + sizeof digits, ++classnameItem.entities).ptr;
        const TreeItem entityItem = m_tree.InsertItem(
            std::string_view(digits, static_cast<std::size_t>(end - digits)), classnameItem.item);
        if (entityItem == kTreeRoot) {
            return false;
        }
        for (const Span& span : m_spans) {
            if (span.classname) {
                continue;
            }
            if (m_tree.InsertItem(textOf(span), entityItem) == kTreeRoot) {
                return false;
            }
        }
        m_tree.SortChildren(entityItem);
        return true;
    }

    // Finds labels by view, so a known classname costs one hash and no string.
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    EntityTreeControl& m_tree;
    std::string m_texts;  // the entity's item texts, one after the other
    std::vector<Span> m_spans;
    std::unordered_map<std::string, ClassnameItem, ViewHash, std::equal_to<>> m_classnameItems;
};

}  // namespace

TreeFillResult FillEntityTree(const std::string& path, EntityTreeControl& tree) {
    tree.DeleteAllItems();
    TreeFillResult result;
    fileio::TextLineReader reader;
    if (!openEntityText(reader, path, result.readError)) {
        return result;
    }
    result.opened = true;
    EntityAdder adder(tree);
    bool inside = false;
    std::string_view piece;
    // The fill accepts exactly what the validator accepts and stops silently where it would not.
    while (reader.next(piece)) {
        const std::string_view line = fileio::trimTrailingWhitespace(piece);
        if (!inside) {
            if (line != "{") {
                break;
            }
            inside = true;
        } else if (line == "}") {
            if (!adder.addEntity()) {
                break;
            }
            inside = false;
        } else {
            if (!adder.appendLine(line)) {
                break;
            }
        }
    }
    if (reader.failed()) {
        result.readError = reader.error();
    }
    tree.SortChildren(kTreeRoot);
    return result;
}

}  // namespace vantor::entities
