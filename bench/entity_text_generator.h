#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantor::bench {

struct EntityTextShape {
    int entityCount = 100000;
    std::uint64_t seed = 1;
    std::string_view lineEnd = "\n";
};

// Entity text that passes the check: a worldspawn first, then a weighted mix of about forty
// classnames, each entity with 3 to 8 key/value lines; every line ends with shape.lineEnd.
std::string makeEntityText(const EntityTextShape& shape);

}  // namespace vantor::bench
