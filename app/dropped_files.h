#pragma once

#include <string>
#include <vector>

namespace vantor::app {

// What a drop onto the main window holds: a map (a ".bsp" file, in any case) to take as in the
// original map's Browse, and a text file to take as in the entities Browse.
struct DroppedFiles {
    std::string map;
    std::string entities;
    // Set when the drop is to be refused (it holds anything else, or more than one of a kind):
    // the status text that says why.
    std::string refusal;
};

DroppedFiles sortDroppedFiles(const std::vector<std::string>& files);

}  // namespace vantor::app
