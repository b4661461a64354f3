#pragma once

#include <QIcon>

namespace vantor::res {

// An icon resource with all its sizes; a null icon for an id the program does not have.
QIcon LoadIcon(int id);

}  // namespace vantor::res
