#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include "support/platform.h"

namespace zentaria::test {

void setVariable(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void unsetVariable(const std::string& name) { ::unsetenv(name.c_str()); }

ScopedVariable::ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
  if (const char* previous = std::getenv(name_.c_str())) previous_ = previous;
  setVariable(name_, value);
}

ScopedVariable::~ScopedVariable() {
  if (previous_) {
    setVariable(name_, *previous_);
  } else {
    unsetVariable(name_);
  }
}

const char pathListSeparator = ':';

void endProcess(long id) { ::kill(static_cast<pid_t>(id), SIGKILL); }

bool endedByForce(int status) { return status == 128 + SIGKILL; }

std::string fileNotFoundMessage() { return std::strerror(ENOENT); }

const char* const nullDeviceName = "/dev/null";

}  // namespace zentaria::test
