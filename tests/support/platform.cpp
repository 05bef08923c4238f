/*
 * Overrides an environment variable for a scope, saving the earlier value before setting the new
 * one.
 */
#include "support/platform.h"

namespace zentaria::test {

ScopedVariable::ScopedVariable(std::string name, const std::string& value)
    : name_(std::move(name)), previous_(variable(name_)) {
  setVariable(name_, value);
}

ScopedVariable::~ScopedVariable() {
  if (previous_) {
    setVariable(name_, *previous_);
  } else {
    // It was unset before, which differs from empty.
    unsetVariable(name_);
  }
}

}  // namespace zentaria::test
