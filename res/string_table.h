#pragma once

#include <string>

namespace vantor::res {

// The text of a string resource; empty for an id the table does not hold.
std::string LoadString(int id);

}  // namespace vantor::res
