#pragma once

#include <string>
#include <vector>

// POSIX systems only, where a library of the launcher's may honour a variable that it must not.

namespace zentaria {

// Takes `name` out of the process's environment for good, so that no library of the process
// finds it however late it looks, while the programs the process starts still get it (see
// environmentForChildren). Called only while the process has a single thread; a variable not set
// is left alone.
void withholdEnvironmentVariable(const std::string& name);

// The environment for a program the process starts, as "NAME=value" entries: the process's own
// with every withheld variable put back. Safe from any thread.
std::vector<std::string> environmentForChildren();

}  // namespace zentaria
