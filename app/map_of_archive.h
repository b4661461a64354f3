#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace vantor::app {

// Lets the user pick one map of the .pk3 archive at path: a list of its maps, each with what
// the probe says of it. The chosen map as "ARCHIVE.pk3:maps/NAME.bsp"; none on cancel, or when
// the archive cannot be read or holds no map, which why then says.
std::optional<std::string> chooseMapInArchive(QWidget* owner, const std::string& path,
                                              std::string& why);

// The map a file dialog's choice names: the file itself, or for an archive the map the user
// picks in it; none when nothing was picked, and say is told why when there is a reason.
std::optional<std::string> mapOfChoice(QWidget* owner, const std::string& chosen,
                                       const std::function<void(const std::string&)>& say);

}  // namespace vantor::app
