#pragma once

#include <optional>
#include <string>

namespace zentaria {

// The process's environment, which the programs it starts inherit. Names and values are UTF-8;
// on Windows they are read and written in UTF-16, as the narrow environment holds only the ANSI
// code page's approximation of other letters. The environment is one per process: setting a
// variable while another thread reads one is a data race, so the launcher sets variables only
// while it starts (and tests only between their steps).

// The value of `name`, or none when it is not set.
std::optional<std::string> environmentVariable(const std::string& name);

void setEnvironmentVariable(const std::string& name, const std::string& value);
void unsetEnvironmentVariable(const std::string& name);

// Sets `name` to `value` (removes it, given none) for the object's lifetime, then puts back what
// was there before.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace zentaria
