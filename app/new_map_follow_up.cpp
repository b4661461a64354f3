/*
 * Runs the steps that follow a finished rebuild and joins their sentences, each with a leading
 * space so that the caller can append the result directly to its status text.
 */
#include "app/new_map_follow_up.h"

#include "app/map_member.h"
#include "app/window_texts.h"
#include "archive/input_file.h"

namespace vantor::app {

std::string followNewMap(const std::string& map, const std::string& newMap) {
    std::string said;
    const bsp::NavigationCarried carried = archive::carryNavigation(map, newMap);
    if (carried.result != bsp::NavigationCarried::Result::NoneBeside) {
        said += " " + carried.text;
    }
    if (isMapMember(map)) {
        said += " " + archiveKeptText(map, newMap);
    }
    return said;
}

}  // namespace vantor::app
