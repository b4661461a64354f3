#include "entities/entity_tree_text.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "entities/name_table.h"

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

    void writeTo(const std::function<void(std::string_view)>& write) const {
        std::vector<std::size_t> order(m_groups.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return m_labels.name(a) < m_labels.name(b);
        });
        // Small labels' texts go out gathered, not a call each.
        constexpr std::size_t kPiece = 64 * 1024;
        std::string piece;
        const auto put = [&](std::string_view bytes) {
            if (piece.size() + bytes.size() > kPiece && !piece.empty()) {
                write(piece);
                piece.clear();
            }
            if (bytes.size() >= kPiece) {
                write(bytes);
            } else {
                piece.append(bytes);
            }
        };
        for (const std::size_t index : order) {
            put(m_labels.name(index));
            put("\n");
            put(m_groups[index].text);
        }
        if (!piece.empty()) {
            write(piece);
        }
    }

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
