/*
 * Saves a variable's old value before overwriting it; the destructor writes that value back, or
 * unsets the name if there was none.
 */
#include "core/environment.h"

#include <utility>

namespace zentaria {
namespace {

void assign(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setEnvironmentVariable(name, *value);
  } else {
    unsetEnvironmentVariable(name);
  }
}

}  // namespace

// name_ is declared before previous_, so it is already filled when the old value is looked up.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), previous_(environmentVariable(name_)) {
  assign(name_, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() { assign(name_, previous_); }

}  // namespace zentaria
