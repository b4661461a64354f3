#include "entities/entity_tree_text.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "entities/name_table.h"

namespace vantor::entities {

namespace {

// Each entity's text goes into one block as it is read, linked to the entities of its label;
// only the labels are sorted at the end. So the text is kept once, in the order read, with a
// few numbers per entity and per label.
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
        std::size_t size = 2 + static_cast<std::size_t>(end - digits) + 1;
        for (const std::string_view line : lines) {
            size += 4 + line.size() + 1;
        }
        // Blocks are reserved once and never grow, so no block is copied while the text grows.
        if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < size) {
            m_blocks.emplace_back().reserve(std::max(kBlockSize, size));
        }
        std::string& block = m_blocks.back();
        const std::size_t start = block.size();
        block.append("  ").append(digits, static_cast<std::size_t>(end - digits)).append("\n");
        // Item texts are lower-cased, so sorting them ignoring case is sorting their bytes.
        std::sort(lines.begin(), lines.end());
        for (const std::string_view line : lines) {
            block.append("    ").append(line).append("\n");
        }
        const std::size_t chunk = m_chunks.size();
        m_chunks.push_back({m_blocks.size() - 1, start, size, kNoChunk});
        if (group.last == kNoChunk) {
            group.first = chunk;
        } else {
            m_chunks[group.last].next = chunk;
        }
        group.last = chunk;
        return true;
    }

    void writeTo(const std::function<void(std::string_view)>& write) const {
        std::vector<std::size_t> order(m_groups.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return m_labels.name(a) < m_labels.name(b);
        });
        // Handed out in pieces of some hundred kilobytes, not a call per entity.
        constexpr std::size_t kPiece = 256 * 1024;
        std::string piece;
        piece.reserve(kPiece + 4096);
        const auto put = [&](std::string_view bytes) {
            if (piece.size() + bytes.size() > kPiece && !piece.empty()) {
                write(piece);
                piece.clear();
            }
            if (bytes.size() > kPiece) {
                write(bytes);
            } else {
                piece.append(bytes);
            }
        };
        for (const std::size_t index : order) {
            put(m_labels.name(index));
            put("\n");
            for (std::size_t c = m_groups[index].first; c != kNoChunk; c = m_chunks[c].next) {
                const Chunk& chunk = m_chunks[c];
                put(std::string_view(m_blocks[chunk.block]).substr(chunk.offset, chunk.length));
            }
        }
        if (!piece.empty()) {
            write(piece);
        }
    }

private:
    static constexpr std::size_t kNoChunk = static_cast<std::size_t>(-1);
    struct Group {
        std::int64_t entities = 0;
        std::size_t first = kNoChunk;
        std::size_t last = kNoChunk;
    };
    static constexpr std::size_t kBlockSize = 1024 * 1024;
    struct Chunk {
        std::size_t block;
        std::size_t offset;
        std::size_t length;
        std::size_t next;
    };
    NameTable m_labels;
    std::vector<Group> m_groups;  // by the label's number
    std::vector<Chunk> m_chunks;  // one per entity, in file order
    std::vector<std::string> m_blocks;
};

}  // namespace

namespace {

template <typename Input>
TreeFillResult render(Input& input, const std::function<void(std::string_view)>& write) {
    TextSink sink;
    const TreeFillResult result = ReadEntityTree(input, sink);
    if (result.readable()) {
        sink.writeTo(write);
    }
    return result;
}

}  // namespace

TreeFillResult RenderEntityTree(const std::string& path,
                                const std::function<void(std::string_view)>& write) {
    return render(path, write);
}

TreeFillResult RenderEntityTree(fileio::ByteSource& source,
                                const std::function<void(std::string_view)>& write) {
    return render(source, write);
}

}  // namespace vantor::entities
