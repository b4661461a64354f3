/*
 * Replaces each ".bsp" in the path, not just the last, with "2.bsp": "a.bsp" gives "a2.bsp", and a
 * path without a match comes back unchanged.
 */
#include "bsp/new_map_path.h"

namespace vantor::bsp {

std::string deriveNewBspPath(const std::string& bspPath) {
    static const std::string from = ".bsp";
    static const std::string to = "2.bsp";
    std::string result;
    std::size_t start = 0;
    for (std::size_t at = bspPath.find(from); at != std::string::npos;
         at = bspPath.find(from, start)) {
        result.append(bspPath, start, at - start);
        result += to;
        start = at + from.size();
    }
    result.append(bspPath, start, std::string::npos);
    return result;
}

}  // namespace vantor::bsp
