#include "entities/entity_tree_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include "entities/entity_text_file.h"
#include "entities/name_table.h"
#include "entities/text_parts.h"

namespace vantor::entities {

namespace {

// The first 32 bytes of a label as four big-endian numbers, zero-padded: comparing them orders
// labels as comparing their bytes does, so that the sort and the merge look at a label's bytes
// only when two labels agree in their first 32. Labels are item texts, "classname = " and the
// classname, so 16 would leave only the first four bytes of the classname.
struct LabelKey {
    std::array<std::uint64_t, 4> words{};
};

LabelKey keyOf(std::string_view name) {
    unsigned char bytes[32] = {};
    std::memcpy(bytes, name.data(), std::min<std::size_t>(name.size(), sizeof bytes));
    LabelKey key;
    for (std::size_t w = 0; w < key.words.size(); ++w) {
        for (std::size_t i = 0; i < 8; ++i) {
            key.words[w] = key.words[w] << 8 | bytes[w * 8 + i];
        }
    }
    return key;
}

// Negative, zero or positive as the first key is below, equal to or above the second.
int compareKeys(const LabelKey& a, const LabelKey& b) {
    for (std::size_t w = 0; w < a.words.size(); ++w) {
        if (a.words[w] != b.words[w]) {
            return a.words[w] < b.words[w] ? -1 : 1;
        }
    }
    return 0;
}

// Each entity's lines go into one block as they are read, and the entity is noted with its
// label; nothing is allocated per label or per entity. Once the part is read, finish() sorts
// its labels and lays its entities out again label by label, in file order within each, so
// that the writing reads each part's block from start to end. The entity numbers are written then,
// as only the writing knows how many entities of a label the parts before it hold.
class TextSink final : public EntitySink {
public:
    // textBytes, the size of the text read, sets the room first made for the lines, so that
    // the block seldom moves as it fills, since moving holds it twice for a moment. An item text
    // and its indent are two bytes longer than a key/value line, which seldom takes fewer than 8,
    // so a quarter more is room enough. The room is only reserved; pages never written cost
    // nothing.
    explicit TextSink(std::int64_t textBytes = 0) {
        constexpr std::int64_t kMostRoom = std::int64_t{1} << 32;
        const std::int64_t room = std::clamp<std::int64_t>(textBytes, 0, kMostRoom);
        m_text.reserve(static_cast<std::size_t>(room + room / 4));
    }

    bool entity(std::string_view label, std::vector<std::string_view>& lines) override {
        const std::size_t index = m_labels.intern(label);
        if (index == NameTable::kNone) {
            return false;
        }
        if (index == m_counts.size()) {
            m_counts.push_back(0);
        }
        ++m_counts[index];
        m_entities.push_back({m_text.size(), static_cast<std::uint32_t>(index)});
        // Item texts are lower-cased, so sorting them ignoring case is sorting their bytes.
        std::sort(lines.begin(), lines.end());
        for (const std::string_view line : lines) {
            m_text.append("    ").append(line).append("\n");
        }
        return true;
    }

    void finish() {
        m_sorted.resize(m_counts.size());
        for (std::size_t i = 0; i < m_sorted.size(); ++i) {
            m_sorted[i] = {keyOf(m_labels.name(i)), static_cast<std::uint32_t>(i)};
        }
        std::sort(m_sorted.begin(), m_sorted.end(), [&](const Sorted& a, const Sorted& b) {
            const int keys = compareKeys(a.key, b.key);
            return keys != 0 ? keys < 0 : m_labels.name(a.label) < m_labels.name(b.label);
        });
        // A counting sort of the entities by label, which keeps file order within each.
        std::vector<std::size_t> first(m_counts.size() + 1, 0);
        for (std::size_t i = 0; i < m_counts.size(); ++i) {
            first[i + 1] = first[i] + static_cast<std::size_t>(m_counts[i]);
        }
        std::vector<std::size_t> order(m_entities.size());
        {
            std::vector<std::size_t> next(first.begin(), first.end() - 1);
            for (std::size_t e = 0; e < m_entities.size(); ++e) {
                order[next[m_entities[e].label]++] = e;
            }
        }
        // The lines laid out again in the order they are written, here on the part's own
        // thread, so that the writing reads each part from start to end.
        const auto endOf = [&](std::size_t e) {
            return e + 1 < m_entities.size() ? m_entities[e + 1].offset : m_text.size();
        };
        std::string grouped;
        grouped.reserve(m_text.size());
        m_starts.reserve(m_entities.size() + 1);
        m_firstOfRank.reserve(m_sorted.size() + 1);
        for (const Sorted& label : m_sorted) {
            m_firstOfRank.push_back(m_starts.size());
            for (std::size_t i = first[label.label]; i < first[label.label + 1]; ++i) {
                const std::size_t begin = m_entities[order[i]].offset;
                m_starts.push_back(grouped.size());
                grouped.append(m_text, begin, endOf(order[i]) - begin);
            }
        }
        m_firstOfRank.push_back(m_starts.size());
        m_starts.push_back(grouped.size());
        m_text = std::move(grouped);
        m_entities = {};
    }

    // The labels in sorted order.
    std::size_t labelCount() const { return m_sorted.size(); }
    const LabelKey& key(std::size_t rank) const { return m_sorted[rank].key; }
    std::string_view label(std::size_t rank) const { return m_labels.name(m_sorted[rank].label); }

    // The entities of the label at rank, numbered on from number.
    template <typename Put>
    void putEntities(std::size_t rank, std::int64_t& number, Put&& put) const {
        for (std::size_t i = m_firstOfRank[rank]; i < m_firstOfRank[rank + 1]; ++i) {
            char line[32] = {' ', ' '};
            char* end = std::to_chars(line + 2, line + sizeof line - 1, ++number).ptr;
            *end++ = '\n';
            put(std::string_view(line, static_cast<std::size_t>(end - line)));
            put(std::string_view(m_text).substr(m_starts[i], m_starts[i + 1] - m_starts[i]));
        }
    }

private:
    struct Entity {
        std::size_t offset;  // where its lines begin in m_text
        std::uint32_t label;
    };
    struct Sorted {
        LabelKey key;
        std::uint32_t label;
    };
    NameTable m_labels;
    std::vector<std::int64_t> m_counts;  // entities by label number
    std::string m_text;  // the entities' lines, in file order until finish() groups them
    std::vector<Entity> m_entities;  // in file order, until finish()
    std::vector<Sorted> m_sorted;
    // After finish(): where each entity's lines begin in m_text, then its end, and the first
    // entity of each label by its rank.
    std::vector<std::size_t> m_starts;
    std::vector<std::size_t> m_firstOfRank;
};

// Hands text to write in pieces of some tens of kilobytes, not a call per label.
class PieceWriter {
public:
    explicit PieceWriter(const std::function<void(std::string_view)>& write) : m_write(write) {
        m_piece.reserve(kPiece);
    }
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

// The labels of all parts in sorted order, each followed by its entities part after part: a
// merge of the parts' sorted labels.
void writeParts(const std::vector<const TextSink*>& parts,
                const std::function<void(std::string_view)>& write) {
    PieceWriter out(write);
    const auto put = [&](std::string_view bytes) { out.put(bytes); };
    std::vector<std::size_t> next(parts.size(), 0);
    // The keys decide nearly every comparison, so a label's bytes are looked at only on a tie.
    const auto compare = [&](std::size_t p, std::size_t q) {
        const int keys = compareKeys(parts[p]->key(next[p]), parts[q]->key(next[q]));
        return keys != 0 ? keys : parts[p]->label(next[p]).compare(parts[q]->label(next[q]));
    };
    std::vector<std::size_t> same;
    for (;;) {
        std::size_t least = parts.size();
        for (std::size_t p = 0; p < parts.size(); ++p) {
            if (next[p] < parts[p]->labelCount() &&
                (least == parts.size() || compare(p, least) < 0)) {
                least = p;
            }
        }
        if (least == parts.size()) {
            return;
        }
        out.put(parts[least]->label(next[least]));
        out.put("\n");
        std::int64_t number = 0;
        // Every part whose head is this label, found before any moves on.
        same.clear();
        for (std::size_t p = least; p < parts.size(); ++p) {
            if (next[p] < parts[p]->labelCount() && (p == least || compare(p, least) == 0)) {
                same.push_back(p);
            }
        }
        for (const std::size_t p : same) {
            parts[p]->putEntities(next[p], number, put);
            ++next[p];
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
    std::vector<TextSink> sinks;
    sinks.reserve(starts.size() - 1);
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        sinks.emplace_back(starts[i + 1] - starts[i]);
    }
    std::vector<TreeFillResult> results(sinks.size());
    readParts(starts, [&](std::size_t i, std::int64_t begin, std::int64_t end) {
        fileio::FileRangeSource source(file, begin, end);
        results[i] = ReadEntityTree(source, sinks[i]);
        sinks[i].finish();
    });
    TreeFillResult result;
    result.opened = true;
    std::vector<const TextSink*> parts;
    std::int64_t linesBefore = 0;  // in the parts before this one
    for (std::size_t i = 0; i < sinks.size(); ++i) {
        if (results[i].readError.isSet()) {
            result.readError = results[i].readError;
            return result;
        }
        parts.push_back(&sinks[i]);
        if (results[i].stopped) {
            result.stopped = true;
            if (results[i].stoppedAtLine > 0) {
                result.stoppedAtLine = linesBefore + results[i].stoppedAtLine;
            }
            break;
        }
        linesBefore += results[i].lines;
    }
    writeParts(parts, write);
    return result;
}

TreeFillResult render(fileio::ByteSource& input, std::int64_t size,
                      const std::function<void(std::string_view)>& write) {
    TextSink sink(size);
    const TreeFillResult result = ReadEntityTree(input, sink);
    if (result.readable()) {
        sink.finish();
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
        return render(file, file.size(), write);
    });
}

TreeFillResult RenderEntityTree(fileio::ByteSource& source,
                                const std::function<void(std::string_view)>& write) {
    return render(source, 0, write);
}

}  // namespace vantor::entities
