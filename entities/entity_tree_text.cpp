#include "entities/entity_tree_text.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "entities/label_map.h"

namespace vantor::entities {

namespace {

class TextSink final : public EntitySink {
public:
    bool entity(std::string_view label, std::vector<std::string_view>& lines) override {
        auto entry = m_labels.find(label);
        if (entry == m_labels.end()) {
            entry = m_labels.emplace(std::string(label), Label{}).first;
        }
        Label& group = entry->second;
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
        std::vector<const std::pair<const std::string, Label>*> order;
        order.reserve(m_labels.size());
        for (const auto& entry : m_labels) {
            order.push_back(&entry);
        }
        std::sort(order.begin(), order.end(),
                  [](const auto* a, const auto* b) { return a->first < b->first; });
        std::string label;
        for (const auto* entry : order) {
            label.assign(entry->first).append("\n");
            write(label);
            write(entry->second.text);
        }
    }

private:
    struct Label {
        std::int64_t entities = 0;
        std::string text;
    };
    LabelMap<Label> m_labels;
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
