#include "entities/text_parts.h"

#include <algorithm>
#include <string>

#include "fileio/processors.h"

namespace vantor::entities {

namespace {

// The first place at or after from where a part may begin, within a few megabytes; -1 when
// there is none. A LF ends the piece it stands in or is a piece of its own, so a piece begins
// right after it; a "}" line right after a LF is a piece of its own too.
std::int64_t partStartAfter(const fileio::InputFile& file, std::int64_t from, std::int64_t end,
                            PartBoundary boundary) {
    constexpr std::size_t kWindow = 64 * 1024;
    constexpr std::int64_t kFarthest = std::int64_t{4} << 20;
    std::string window(kWindow + 4, '\0');
    for (std::int64_t at = from; at < end && at < from + kFarthest; at += kWindow) {
        const std::int64_t got = file.readAt(window.data(), window.size(), at);
        if (got < 4) {
            return -1;
        }
        const std::string_view bytes(window.data(), static_cast<std::size_t>(got));
        if (boundary == PartBoundary::AfterLine) {
            const std::size_t lf = bytes.find('\n');
            if (lf != std::string_view::npos && lf < kWindow) {
                return at + static_cast<std::int64_t>(lf) + 1;
            }
            continue;
        }
        for (std::size_t i = bytes.find("\n}"); i != std::string_view::npos && i < kWindow;
             i = bytes.find("\n}", i + 1)) {
            if (bytes.substr(i + 1, 2) == "}\n") {
                return at + static_cast<std::int64_t>(i) + 3;
            }
            if (bytes.substr(i + 1, 3) == "}\r\n") {
                return at + static_cast<std::int64_t>(i) + 4;
            }
        }
    }
    return -1;
}

}  // namespace

std::vector<std::int64_t> partStarts(const fileio::InputFile& file, std::int64_t size,
                                     std::int64_t partsFrom, PartBoundary boundary) {
    const std::int64_t leastPart = std::max<std::int64_t>(partsFrom / 8, 1);
    const auto cores = static_cast<std::int64_t>(fileio::processorsForThisThread());
    const std::int64_t count =
        std::clamp<std::int64_t>(size / leastPart, 1, std::min<std::int64_t>(cores, 64));
    std::vector<std::int64_t> starts{0};
    for (std::int64_t k = 1; k < count; ++k) {
        const std::int64_t start =
            partStartAfter(file, std::max(size * k / count, starts.back()), size, boundary);
        if (start > starts.back() && start < size) {
            starts.push_back(start);
        }
    }
    starts.push_back(size);
    return starts;
}

}  // namespace vantor::entities
