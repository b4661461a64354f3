#include "entities/entity_tree_fill.h"

#include <charconv>
#include <string>
#include <vector>

#include "entities/entity_events.h"
#include "entities/entity_text_file.h"
#include "entities/label_map.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

namespace {

// Collects the item texts of one entity, made as its lines are read, straight from the reader's
// bytes.
class EntityCollector {
public:
    explicit EntityCollector(EntitySink& sink) : m_sink(sink) {}

    void appendLine(const EntityLine& line) {
        const std::size_t start = m_texts.size();
        appendItemText(m_texts, line.text, line.marks());
        m_spans.push_back(
            {start, m_texts.size() - start, classnameKeyOf(line.text, line.marks()).anyCase});
    }

    // False when the sink takes no more.
    bool endEntity() {
        if (m_spans.empty()) {
            return true;
        }
        std::string_view label;
        bool labelled = false;
        m_lines.clear();
        for (const Span& span : m_spans) {
            const std::string_view text = std::string_view(m_texts).substr(span.start, span.size);
            if (!span.classname) {
                m_lines.push_back(text);
            } else if (!labelled) {
                label = text;
                labelled = true;
            }
        }
        const bool taken = m_sink.entity(label, m_lines);
        m_texts.clear();
        m_spans.clear();
        return taken;
    }

private:
    struct Span {
        std::size_t start;
        std::size_t size;
        bool classname;
    };

    EntitySink& m_sink;
    std::string m_texts;  // the entity's item texts, one after the other
    std::vector<Span> m_spans;
    std::vector<std::string_view> m_lines;
};

// The viewer's tree: labels at the top level, numbers under them, lines under the numbers.
class TreeControlSink final : public EntitySink {
public:
    TreeControlSink(EntityTreeControl& tree, std::vector<TreeItem>* entityItems)
        : m_tree(tree), m_entityItems(entityItems) {}

    bool entity(std::string_view label, std::vector<std::string_view>& lines) override {
        auto entry = m_labels.find(label);
        if (entry == m_labels.end()) {
            entry = m_labels.emplace(std::string(label), LabelItem{}).first;
            entry->second.item = m_tree.InsertItem(label, kTreeRoot);
        }
        LabelItem& labelItem = entry->second;
        if (labelItem.item == kTreeRoot) {
            return false;
        }
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, ++labelItem.entities).ptr;
        const TreeItem entityItem = m_tree.InsertItem(
            std::string_view(digits, static_cast<std::size_t>(end - digits)), labelItem.item);
        if (entityItem == kTreeRoot) {
            return false;
        }
        if (m_entityItems != nullptr) {
            m_entityItems->push_back(entityItem);
        }
        for (const std::string_view line : lines) {
            if (m_tree.InsertItem(line, entityItem) == kTreeRoot) {
                return false;
            }
        }
        m_tree.SortChildren(entityItem);
        return true;
    }

private:
    struct LabelItem {
        TreeItem item = kTreeRoot;
        std::int64_t entities = 0;
    };
    EntityTreeControl& m_tree;
    std::vector<TreeItem>* m_entityItems;
    LabelMap<LabelItem> m_labels;
};

// The fill accepts exactly what the validator accepts and stops silently where it would not; a
// zero byte ends a line's text, as it does for every tool that only reads.
class TreeEvents final : public EntityEvents {
public:
    explicit TreeEvents(EntitySink& sink) : m_collector(sink) {}

    bool pair(const EntityLine& line) {
        m_collector.appendLine(line);
        return true;
    }
    bool entityClosed(const EntityLine&) { return m_collector.endEntity(); }
    bool fault(const EntityLine&, EntityFault fault) { return fault == EntityFault::ZeroByte; }

private:
    EntityCollector m_collector;
};

}  // namespace

TreeFillResult ReadEntityTree(const std::string& path, EntitySink& sink) {
    return onEntityFile<TreeFillResult>(
        path, [&](fileio::ByteSource& file) { return ReadEntityTree(file, sink); });
}

TreeFillResult ReadEntityTree(fileio::ByteSource& source, EntitySink& sink) {
    fileio::TextLineReader reader;
    reader.open(source);
    TreeFillResult result;
    result.opened = true;
    TreeEvents events(sink);
    const TextEnd end = readEntityEvents(reader, events);
    result.readError = end.readError;
    result.stopped = end.stopped;
    return result;
}

bool EntityItemTexts(std::string_view text, std::string& label, std::vector<std::string>& lines) {
    class Capture final : public EntitySink {
    public:
        Capture(std::string& label, std::vector<std::string>& lines)
            : m_label(label), m_lines(lines) {}
        bool entity(std::string_view label, std::vector<std::string_view>& lines) override {
            m_label = label;
            m_lines.assign(lines.begin(), lines.end());
            taken = true;
            return false;
        }
        bool taken = false;

    private:
        std::string& m_label;
        std::vector<std::string>& m_lines;
    };
    label.clear();
    lines.clear();
    Capture capture(label, lines);
    fileio::MemorySource source(text);
    ReadEntityTree(source, capture);
    return capture.taken;
}

TreeFillResult FillEntityTree(const std::string& path, EntityTreeControl& tree) {
    tree.DeleteAllItems();
    TreeControlSink sink(tree, nullptr);
    const TreeFillResult result = ReadEntityTree(path, sink);
    tree.SortChildren(kTreeRoot);
    return result;
}

TreeFillResult FillEntityTree(fileio::ByteSource& source, EntityTreeControl& tree,
                              std::vector<TreeItem>* entityItems) {
    tree.DeleteAllItems();
    TreeControlSink sink(tree, entityItems);
    const TreeFillResult result = ReadEntityTree(source, sink);
    tree.SortChildren(kTreeRoot);
    return result;
}

}  // namespace vantor::entities
