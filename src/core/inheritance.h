#pragma once

#include <cstdint>

namespace zentaria {

// Marks a socket or file that the launcher opened so that no program it starts inherits it
// (close-on-exec on POSIX systems; not inheritable on Windows). For descriptors that a library
// opens without that mark; the launcher's own files are opened with it. Child processes also
// close or leave behind everything but their standard streams (see ChildProcess), so this mark
// covers what other code might start. Any thread.
void keepFromChildren(std::intptr_t nativeHandle);

}  // namespace zentaria
