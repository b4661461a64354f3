#pragma once

#include <string>

namespace vantor::app {

// After the new map newMap was written from map (a file, or a member of an archive): the bots'
// navigation file beside map written beside newMap with the new map's checksum, as the tool
// writes it. Returns the sentences the status line says after the rebuild's own: what became of
// the navigation file (nothing when the map has none), then, for a map of an archive, that the
// archive keeps its own map. A failure here leaves the new map as it was written.
std::string followNewMap(const std::string& map, const std::string& newMap);

}  // namespace vantor::app
