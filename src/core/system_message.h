#pragma once

#include <string>

namespace zentaria {

// The system's own one-line wording of the error number `error` (an errno value): "No such file
// or directory". Safe to call from any thread.
std::string systemMessage(int error);

}  // namespace zentaria
