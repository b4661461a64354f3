#pragma once

#include <string>

namespace vantor::bsp {

// The new map's path as the window derives it: every ".bsp" (case-sensitive, left to right, not
// overlapping) becomes "2.bsp".
std::string deriveNewBspPath(const std::string& bspPath);

}  // namespace vantor::bsp
