#include "entities/entity_tree_text.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "entities/entity_text_file.h"
#include "entities/name_table.h"
#include "entities/text_parts.h"

namespace vantor::entities {

namespace {

// Each entity's text goes into its label's text as it is read, so that a label's text goes out
// in one piece; only the labels are sorted at the end. The labels themselves share one block
// and an open-addressing table, so that a million of them cost little more than their bytes.
class TextSink final : public EntitySink {
public:
    bool entity(std::string_view label, std::vector<std::string_view>& lines) override {
        const std::size_t index = m_labels.intern(label);
        if (index == NameTable::kNone) {
            return false;
        }
        if (index == m_groups.size()) {
            m_groups.emplace_back();
        }
        Group& group = m_groups[index];
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, ++group.entities).ptr;
        group.text.append("  ").append(digits, static_cast<std::size_t>(end - digits)).append("\n");
        // Item texts are lower-cased, so sorting them ignoring case is sorting their bytes.
        std::sort(lines.begin(), lines.end());
        for (const std::string_view line : lines) {
            group.text.append("    ").append(line).append("\n");
        }
        return true;
    }

    std::size_t labelCount() const { return m_groups.size(); }
    std::string_view label(std::size_t index) const { return m_labels.name(index); }
    std::int64_t entities(std::size_t index) const { return m_groups[index].entities; }
    const std::string& text(std::size_t index) const { return m_groups[index].text; }

private:
    struct Group {
        std::int64_t entities = 0;
        std::string text;
    };
    NameTable m_labels;
    std::vector<Group> m_groups;  // by the label's number
};

}  // namespace

namespace {

// Hands text to write in pieces of some tens of kilobytes, not a call per label.
class PieceWriter {
public:
    explicit PieceWriter(const std::function<void(std::string_view)>& write) : m_write(write) {}
    ~PieceWriter() { flush(); }

    void put(std::string_view bytes) {
        if (m_piece.size() + bytes.size() > kPiece && !m_piece.empty()) {
            flush();
        }
        if (bytes.size() >= kPiece) {
            m_write(bytes);
        } else {
            m_piece.append(bytes);
        }
    }
    void flush() {
        if (!m_piece.empty()) {
            m_write(m_piece);
            m_piece.clear();
        }
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    const std::function<void(std::string_view)>& m_write;
    std::string m_piece;
};

// A label's text from a later part, whose entities are numbered from 1: every line that does not
// begin with four spaces is an entity's number, and goes out with offset added. Item texts hold
// no line feed, so the text is a sequence of whole lines.
void putRenumbered(PieceWriter& out, std::string_view text, std::int64_t offset) {
    std::string number;
    while (!text.empty()) {
        const std::size_t end = text.find('\n') + 1;
        const std::string_view line = text.substr(0, end);
        if (line.starts_with("    ")) {
            out.put(line);
        } else {
            std::int64_t value = 0;
            std::from_chars(line.data() + 2, line.data() + line.size() - 1, value);
            char digits[24];
            const char* last = std::to_chars(digits, digits + sizeof digits, value + offset).ptr;
            number.assign("  ")
                .append(digits, static_cast<std::size_t>(last - digits))
                .append("\n");
            out.put(number);
        }
        text.remove_prefix(end);
    }
}

// The labels of all parts in sorted order, each followed by its entities part after part.
void writeParts(const std::vector<const TextSink*>& parts,
                const std::function<void(std::string_view)>& write) {
    // Every label once, with where it stands in each part that has it, in part order.
    constexpr std::size_t kEnd = static_cast<std::size_t>(-1);
    struct Place {
        std::size_t part;
        std::size_t index;
        std::size_t next;
    };
    struct Label {
        std::size_t first;
        std::size_t last;
    };
    NameTable names;
    std::vector<Label> labels;
    std::vector<Place> places;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        for (std::size_t i = 0; i < parts[p]->labelCount(); ++i) {
            const std::size_t label = parts.size() == 1 ? i : names.intern(parts[p]->label(i));
            if (label == NameTable::kNone) {
                continue;
            }
            places.push_back({p, i, kEnd});
            if (label == labels.size()) {
                labels.push_back({places.size() - 1, places.size() - 1});
            } else {
                places[labels[label].last].next = places.size() - 1;
                labels[label].last = places.size() - 1;
            }
        }
    }
    std::vector<std::size_t> order(labels.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    const auto nameOf = [&](std::size_t label) {
        const Place& place = places[labels[label].first];
        return parts[place.part]->label(place.index);
    };
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return nameOf(a) < nameOf(b); });
    PieceWriter out(write);
    for (const std::size_t label : order) {
        out.put(nameOf(label));
        out.put("\n");
        std::int64_t before = 0;
        for (std::size_t at = labels[label].first; at != kEnd; at = places[at].next) {
            const TextSink& part = *parts[places[at].part];
            const std::size_t index = places[at].index;
            if (before == 0) {
                out.put(part.text(index));
            } else {
                putRenumbered(out, part.text(index), before);
            }
            before += part.entities(index);
        }
    }
}

// The tree follows the grammar, so a part begins after a "}" line, where it stands outside an
// entity; the parts up to the first that stops give the tree of one reading.
TreeFillResult renderInParts(const fileio::InputFile& file, std::int64_t size,
                             std::int64_t partsFrom,
                             const std::function<void(std::string_view)>& write) {
    const std::vector<std::int64_t> starts =
        partStarts(file, size, partsFrom, PartBoundary::AfterClosingLine);
    std::vector<TextSink> sinks(starts.size() - 1);
    std::vector<TreeFillResult> results(sinks.size());
    readParts(starts, [&](std::size_t i, std::int64_t begin, std::int64_t end) {
        fileio::FileRangeSource source(file, begin, end);
        results[i] = ReadEntityTree(source, sinks[i]);
    });
    TreeFillResult result;
    result.opened = true;
    std::vector<const TextSink*> parts;
    for (std::size_t i = 0; i < sinks.size(); ++i) {
        if (results[i].readError.isSet()) {
            result.readError = results[i].readError;
            return result;
        }
        parts.push_back(&sinks[i]);
        if (results[i].stopped) {
            result.stopped = true;
            break;
        }
    }
    writeParts(parts, write);
    return result;
}

TreeFillResult render(fileio::ByteSource& input,
                      const std::function<void(std::string_view)>& write) {
    TextSink sink;
    const TreeFillResult result = ReadEntityTree(input, sink);
    if (result.readable()) {
        writeParts({&sink}, write);
    }
    return result;
}

}  // namespace

TreeFillResult RenderEntityTree(const std::string& path,
                                const std::function<void(std::string_view)>& write,
                                std::int64_t partsFrom) {
    return onEntityFile<TreeFillResult>(path, [&](fileio::FileSource& file) {
        if (file.size() >= partsFrom && file.file() != nullptr) {
            return renderInParts(*file.file(), file.size(), partsFrom, write);
        }
        return render(file, write);
    });
}

TreeFillResult RenderEntityTree(fileio::ByteSource& source,
                                const std::function<void(std::string_view)>& write) {
    return render(source, write);
}

}  // namespace vantor::entities
