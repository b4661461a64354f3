#include "entities/entity_tree_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <deque>
#include <vector>

#include "entities/entity_text_file.h"
#include "entities/name_table.h"
#include "entities/ordered_pieces.h"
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

// Small enough to stay in a processor's cache while it is laid out again.
constexpr std::size_t kBatchBytes = 128 * 1024;

// Each entity's lines are made as they are read and ended by a zero byte, which no item text
// holds. They gather in a batch of a few hundred kilobytes, which goes into the part's block
// label by label, in file order within each: a run of a label's entities. Once the part is
// read, finish() sorts its labels and lists each label's runs. The writing so reads runs, not
// entities scattered through the block, and nothing is kept per entity: the zero bytes tell
// where each ends. The entity numbers are written then, as only the writing knows how many
// entities of a label the parts before it hold.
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
        m_batch.reserve(kBatch);
    }

    bool entity(std::string_view label, std::vector<std::string_view>& lines) override {
        const std::size_t index = m_labels.intern(label);
        if (index == NameTable::kNone) {
            return false;
        }
        if (index == m_counts.size()) {
            m_counts.push_back(0);
            m_inBatch.push_back({});
        }
        ++m_counts[index];
        const auto labelIndex = static_cast<std::uint32_t>(index);
        // Item texts are lower-cased, so sorting them ignoring case is sorting their bytes.
        std::sort(lines.begin(), lines.end());
        std::size_t bytes = 1;
        for (const std::string_view line : lines) {
            bytes += kIndent.size() + line.size() + 1;
        }
        if (m_batch.size() + bytes > kBatch) {
            flush();
        }
        // An entity larger than a batch is a run of its own, made in place.
        std::string& into = bytes > kBatch ? m_text : m_batch;
        if (bytes > kBatch) {
            m_runs.push_back({m_text.size(), 0, 1});
            m_runLabels.push_back(labelIndex);
        } else {
            m_batched.push_back({labelIndex, static_cast<std::uint32_t>(m_batch.size())});
        }
        const std::size_t at = into.size();
        into.resize(at + bytes);
        char* put = into.data() + at;
        for (const std::string_view line : lines) {
            std::memcpy(put, kIndent.data(), kIndent.size());
            std::memcpy(put + kIndent.size(), line.data(), line.size());
            put += kIndent.size() + line.size();
            *put++ = '\n';
        }
        *put = '\0';
        return true;
    }

    void finish() {
        flush();
        m_batch = {};
        m_batched = {};
        m_inBatch = {};
        m_sorted.resize(m_counts.size());
        for (std::size_t i = 0; i < m_sorted.size(); ++i) {
            m_sorted[i] = {keyOf(m_labels.name(i)), static_cast<std::uint32_t>(i)};
        }
        std::sort(m_sorted.begin(), m_sorted.end(), [&](const Sorted& a, const Sorted& b) {
            const int keys = compareKeys(a.key, b.key);
            return keys != 0 ? keys < 0 : m_labels.name(a.label) < m_labels.name(b.label);
        });
        // A counting sort of the runs by label, which keeps file order within each.
        m_firstRun.assign(m_counts.size() + 1, 0);
        for (const std::uint32_t label : m_runLabels) {
            ++m_firstRun[label + 1];
        }
        for (std::size_t i = 0; i < m_counts.size(); ++i) {
            m_firstRun[i + 1] += m_firstRun[i];
        }
        std::vector<Run> grouped(m_runs.size());
        std::vector<std::size_t> next(m_firstRun.begin(), m_firstRun.end() - 1);
        for (std::size_t r = 0; r < m_runs.size(); ++r) {
            grouped[next[m_runLabels[r]]++] = m_runs[r];
        }
        m_runs = std::move(grouped);
        m_runLabels = {};
    }

    // The labels in sorted order.
    std::size_t labelCount() const { return m_sorted.size(); }
    const LabelKey& key(std::size_t rank) const { return m_sorted[rank].key; }
    std::string_view label(std::size_t rank) const { return m_labels.name(m_sorted[rank].label); }

    // The runs of the label at rank: [runsBegin(rank), runsEnd(rank)).
    std::size_t runsBegin(std::size_t rank) const { return m_firstRun[m_sorted[rank].label]; }
    std::size_t runsEnd(std::size_t rank) const { return m_firstRun[m_sorted[rank].label + 1]; }
    // The bytes of a run, zero bytes included; 0 for an entity larger than a batch.
    std::size_t runBytes(std::size_t run) const { return m_runs[run].bytes; }
    std::uint32_t runEntities(std::size_t run) const { return m_runs[run].entities; }
    // The lines of an entity larger than a batch, the only one of its run.
    std::string_view loneEntity(std::size_t run) const {
        return std::string_view(m_text.data() + m_runs[run].offset);
    }

    // Appends the entities of runs [begin, end) to out, numbered on from number.
    void appendEntities(std::size_t begin, std::size_t end, std::int64_t number,
                        std::string& out) const {
        const char* const text = m_text.data();
        for (std::size_t r = begin; r < end; ++r) {
            if (r + 1 < end) {
                __builtin_prefetch(text + m_runs[r + 1].offset);
            }
            const char* at = text + m_runs[r].offset;
            for (std::uint32_t e = 0; e < m_runs[r].entities; ++e) {
                char line[32] = {' ', ' '};
                char* numberEnd = std::to_chars(line + 2, line + sizeof line - 1, ++number).ptr;
                *numberEnd++ = '\n';
                out.append(line, static_cast<std::size_t>(numberEnd - line));
                const std::string_view lines(at);
                out.append(lines);
                at += lines.size() + 1;
            }
        }
    }

private:
    static constexpr std::string_view kIndent = "    ";
    static constexpr std::size_t kBatch = kBatchBytes;

    // Lays the batch out in the block, a run per label it holds.
    void flush() {
        if (m_batched.empty()) {
            return;
        }
        m_batchLabels.clear();
        for (std::size_t i = 0; i < m_batched.size(); ++i) {
            const std::size_t end =
                i + 1 < m_batched.size() ? m_batched[i + 1].offset : m_batch.size();
            InBatch& in = m_inBatch[m_batched[i].label];
            if (in.entities++ == 0) {
                m_batchLabels.push_back(m_batched[i].label);
            }
            in.bytes += static_cast<std::uint32_t>(end - m_batched[i].offset);
        }
        std::size_t at = m_text.size();
        for (const std::uint32_t label : m_batchLabels) {
            InBatch& in = m_inBatch[label];
            m_runs.push_back({at, in.bytes, in.entities});
            m_runLabels.push_back(label);
            in.next = at;
            at += in.bytes;
        }
        const std::size_t base = m_text.size();
        m_text.resize(base + m_batch.size());
        char* const text = m_text.data();
        for (std::size_t i = 0; i < m_batched.size(); ++i) {
            const std::size_t end =
                i + 1 < m_batched.size() ? m_batched[i + 1].offset : m_batch.size();
            InBatch& in = m_inBatch[m_batched[i].label];
            std::memcpy(text + in.next, m_batch.data() + m_batched[i].offset,
                        end - m_batched[i].offset);
            in.next += end - m_batched[i].offset;
        }
        for (const std::uint32_t label : m_batchLabels) {
            m_inBatch[label] = {};
        }
        m_batch.clear();
        m_batched.clear();
    }

    struct Sorted {
        LabelKey key;
        std::uint32_t label;
    };
    // Entities of one label, one after the other in m_text.
    struct Run {
        std::size_t offset;
        std::uint32_t bytes;  // at most a batch's; 0 for an entity larger than a batch
        std::uint32_t entities;
    };
    struct Batched {
        std::uint32_t label;
        std::uint32_t offset;  // in m_batch
    };
    // What the batch holds of one label while it is laid out.
    struct InBatch {
        std::uint32_t entities = 0;
        std::uint32_t bytes = 0;
        std::size_t next = 0;  // where its next entity goes in m_text
    };
    NameTable m_labels;
    std::vector<std::int64_t> m_counts;  // entities by label number
    std::string m_text;                  // the runs, in the order they were made
    std::vector<Run> m_runs;  // in the order they were made; after finish(), by label number
    std::vector<std::uint32_t> m_runLabels;  // each run's label, until finish()
    std::string m_batch;
    std::vector<Batched> m_batched;
    std::vector<InBatch> m_inBatch;  // by label number
    std::vector<std::uint32_t> m_batchLabels;
    std::vector<Sorted> m_sorted;
    std::vector<std::size_t> m_firstRun;  // after finish(): where each label's runs begin
};

// Some stretches of the text, each the entities of some runs of one label in one part, the
// label's line first when it is the label's first stretch: a piece of the output.
struct Stretch {
    std::size_t runsBegin;
    std::int64_t numberBefore;  // the number of the entity before its first
    std::uint32_t rank;
    std::uint32_t runs;  // a piece holds at most its bytes of runs
    std::uint8_t part;
    bool labelLine;
};

// The labels of all parts in sorted order, each followed by its entities part after part: a
// merge of the parts' sorted labels, cut into pieces of about kPiece bytes that are made on
// several threads and written in order. An entity larger than a batch is written from where it
// stands, after a piece of its own that ends with its number.
void writeParts(const std::vector<const TextSink*>& parts,
                const std::function<void(std::string_view)>& write) {
    constexpr std::size_t kPiece = 128 * 1024;
    // A deque, which never moves what it holds as it grows: a text of a million classnames has
    // a stretch each.
    std::deque<Stretch> stretches;
    std::vector<std::size_t> pieceStarts{0};
    std::size_t pieceBytes = 0;
    const auto endPiece = [&] {
        if (stretches.size() > pieceStarts.back()) {
            pieceStarts.push_back(stretches.size());
        }
        pieceBytes = 0;
    };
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
            break;
        }
        // Every part whose head is this label, found before any moves on.
        same.clear();
        for (std::size_t p = least; p < parts.size(); ++p) {
            if (next[p] < parts[p]->labelCount() && (p == least || compare(p, least) == 0)) {
                same.push_back(p);
            }
        }
        bool labelLine = true;
        pieceBytes += parts[least]->label(next[least]).size() + 1;
        std::int64_t number = 0;
        for (const std::size_t p : same) {
            const TextSink& part = *parts[p];
            const std::size_t rank = next[p]++;
            std::size_t begin = part.runsBegin(rank);
            const auto addStretch = [&](std::size_t end) {
                stretches.push_back({begin, number, static_cast<std::uint32_t>(rank),
                                     static_cast<std::uint32_t>(end - begin),
                                     static_cast<std::uint8_t>(p), labelLine});
                labelLine = false;
                for (; begin < end; ++begin) {
                    number += part.runEntities(begin);
                }
            };
            for (std::size_t r = begin; r < part.runsEnd(rank); ++r) {
                if (part.runBytes(r) == 0) {
                    addStretch(r);
                    endPiece();
                    addStretch(r + 1);
                    endPiece();
                    continue;
                }
                pieceBytes += part.runBytes(r);
                if (pieceBytes >= kPiece) {
                    addStretch(r + 1);
                    endPiece();
                }
            }
            addStretch(part.runsEnd(rank));
        }
    }
    endPiece();
    writePiecesInOrder(
        pieceStarts.size() - 1,
        [&](std::size_t piece, std::string& out) -> std::string_view {
            for (std::size_t s = pieceStarts[piece]; s < pieceStarts[piece + 1]; ++s) {
                const Stretch& stretch = stretches[s];
                const TextSink& part = *parts[stretch.part];
                if (stretch.labelLine) {
                    out.append(part.label(stretch.rank)).append(1, '\n');
                }
                if (stretch.runs == 1 && part.runBytes(stretch.runsBegin) == 0) {
                    // The number's line here, the lines from where they stand.
                    out.append("  ")
                        .append(std::to_string(stretch.numberBefore + 1))
                        .append(1, '\n');
                    return part.loneEntity(stretch.runsBegin);
                }
                part.appendEntities(stretch.runsBegin, stretch.runsBegin + stretch.runs,
                                    stretch.numberBefore, out);
            }
            return {};
        },
        write);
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
