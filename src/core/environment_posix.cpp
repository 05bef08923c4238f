/*
 * Maps the environment functions onto the C library's calls.
 */
#include "core/environment.h"

#include <cstdlib>

namespace zentaria {

// The text is copied out, as a later change may invalidate getenv's pointer. A variable set to
// nothing gives an empty string, not none.
std::optional<std::string> environmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void setEnvironmentVariable(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void unsetEnvironmentVariable(const std::string& name) { ::unsetenv(name.c_str()); }

}  // namespace zentaria
