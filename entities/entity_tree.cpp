#include "entities/entity_tree.h"

#include <charconv>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "entities/entity_lines.h"
#include "entities/entity_text_file.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

namespace {

// Collects the lines of one entity and adds it to the tree under its classname item.
class EntityAdder {
public:
    explicit EntityAdder(EntityTreeControl& tree) : m_tree(tree) {}

    // Returns whether the line passes the key/value checks.
    bool appendLine(std::string_view line) {
        const LineScan scan = scanLine(line);
        m_spans.push_back({m_lines.size(), line.size(), scan});
        m_lines.append(line);
        return keyValueFault(line, scan) == KeyValueFault::None;
    }

    // False when the tree takes no more items.
    bool addEntity() {
        if (m_spans.empty()) {
            return true;
        }
        const bool added = addCollected();
        m_lines.clear();
        m_spans.clear();
        return added;
    }

private:
    struct Span {
        std::size_t start;
        std::size_t size;
        LineScan scan;
    };
    struct ClassnameItem {
        TreeItem item = kTreeRoot;
        std::uint32_t entities = 0;
    };

    std::string_view lineOf(const Span& span) const {
        return std::string_view(m_lines).substr(span.start, span.size);
    }

    bool addCollected() {
        m_text.clear();
        for (const Span& span : m_spans) {
            if (span.scan.classnameKeyAnyCase) {
                assignItemText(m_text, lineOf(span), span.scan);
                break;
            }
        }
        // Labels are lower-cased, so equal ignoring case is equal: no walk of the top level.
        auto [entry, isNew] = m_classnameItems.try_emplace(m_text);
        ClassnameItem& classnameItem = entry->second;
        if (isNew) {
            classnameItem.item = m_tree.InsertItem(m_text, kTreeRoot);
        }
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
            if (span.scan.classnameKeyAnyCase) {
                continue;
            }
            assignItemText(m_text, lineOf(span), span.scan);
            if (m_tree.InsertItem(m_text, entityItem) == kTreeRoot) {
                return false;
            }
        }
        m_tree.SortChildren(entityItem);
        return true;
    }

    EntityTreeControl& m_tree;
    std::string m_lines;  // the entity's lines, one after the other
    std::vector<Span> m_spans;
    std::string m_text;
    std::unordered_map<std::string, ClassnameItem> m_classnameItems;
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
