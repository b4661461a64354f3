#pragma once

#include <sys/stat.h>

namespace vantor::fileio {

// Gives the file open as fd the owner and group that old describes, as far as the user may: an
// unprivileged user cannot give a file away, but may keep a group it belongs to. 0, or the
// system's error for a failure other than not being allowed.
int keepOwner(int fd, const struct stat& old);

// Copies the extended attributes of from (ACLs included: they are attributes too) to to.
// Attributes the file system does not hold or the user may not set are skipped, and an access
// ACL that to inherited from its folder but from did not have is removed, so the new file is
// never more open than the old one. 0, or the system's error.
int copyExtendedAttributes(int from, int to);

}  // namespace vantor::fileio
