#include "entities/entity_tree_fill.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "entities/entity_events.h"
#include "entities/entity_text_file.h"
#include "entities/label_map.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

namespace {

// Item texts kept in blocks that never move, so that views into them stay good as more come: a
// single buffer would copy itself as it grows, holding a large entity's texts twice for a moment.
class ItemTexts {
public:
    // text copied in, and the copy.
    std::string_view add(std::string_view text) {
        if (m_used == m_blocks.size() || m_blocks[m_used].size - m_filled < text.size()) {
            if (m_used < m_blocks.size()) {
                ++m_used;
                m_filled = 0;
            }
            if (m_used == m_blocks.size() || m_blocks[m_used].size < text.size()) {
                const std::size_t size = std::max(kBlock, text.size());
                m_blocks.resize(m_used);
                m_blocks.push_back({std::make_unique_for_overwrite<char[]>(size), size});
            }
        }
        char* const at = m_blocks[m_used].bytes.get() + m_filled;
        std::copy(text.begin(), text.end(), at);
        m_filled += text.size();
        return {at, text.size()};
    }
    // Keeps the first block for the next entity and gives the others back.
    void clear() {
        m_blocks.resize(std::min<std::size_t>(m_blocks.size(), 1));
        m_used = 0;
        m_filled = 0;
    }

private:
    static constexpr std::size_t kBlock = 64 << 10;
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size;
    };
    std::vector<Block> m_blocks;
    std::size_t m_used = 0;  // the block being filled
    std::size_t m_filled = 0;
};

// Collects the item texts of one entity, made as its lines are read, straight from the reader's
// bytes. Only the first classname line and the other lines are kept: they are all the sink gets.
class EntityCollector {
public:
    explicit EntityCollector(EntitySink& sink) : m_sink(sink) {}

    void appendLine(const EntityLine& line) {
        const bool classname = classnameKeyOf(line.text, line.marks()).anyCase;
        if (classname && m_labelled) {
            m_any = true;
            return;
        }
        m_item.clear();
        appendItemText(m_item, line.text, line.marks());
        const std::string_view text = m_texts.add(m_item);
        if (classname) {
            m_label = text;
            m_labelled = true;
        } else {
            m_lines.push_back(text);
        }
        m_any = true;
    }

    // False when the sink takes no more.
    bool endEntity() {
        if (!m_any) {
            return true;
        }
        const bool taken = m_sink.entity(m_label, m_lines);
        m_texts.clear();
        m_lines.clear();
        m_label = {};
        m_labelled = false;
        m_any = false;
        return taken;
    }

private:
    EntitySink& m_sink;
    ItemTexts m_texts;
    std::string m_item;  // the line being made
    std::string_view m_label;
    bool m_labelled = false;
    bool m_any = false;  // a line was read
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
    bool fault(const EntityLine& line, EntityFault fault) {
        if (fault == EntityFault::ZeroByte) {
            return true;
        }
        m_faultLine = line.number;
        return false;
    }
    std::int64_t faultLine() const { return m_faultLine; }

private:
    EntityCollector m_collector;
    std::int64_t m_faultLine = 0;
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
    result.stoppedAtLine = events.faultLine();
    result.lines = end.lines;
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
