/*
 * Adds close-on-exec to a descriptor's existing flags; if those cannot be read, nothing is
 * changed.
 */
#include <fcntl.h>

#include "core/inheritance.h"

namespace zentaria {

void keepFromChildren(std::intptr_t nativeHandle) {
  const int descriptor = static_cast<int>(nativeHandle);
  const int flags = ::fcntl(descriptor, F_GETFD);
  if (flags >= 0) ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace zentaria
