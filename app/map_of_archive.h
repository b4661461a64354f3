#pragma once

#include <optional>
#include <string>

class QWidget;

namespace vantor::app {

// Lets the user pick one map of the .pk3 archive at path: a list of its maps, each with what
// the probe says of it. The chosen map as "ARCHIVE.pk3:maps/NAME.bsp"; none on cancel, or when
// the archive cannot be read or holds no map, which why then says.
std::optional<std::string> chooseMapInArchive(QWidget* owner, const std::string& path,
                                              std::string& why);

}  // namespace vantor::app
