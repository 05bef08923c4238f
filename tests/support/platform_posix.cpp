#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include "support/platform.h"

namespace zentaria::test {

void setVariable(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void unsetVariable(const std::string& name) { ::unsetenv(name.c_str()); }

std::optional<std::string> variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

const char* const programSuffix = "";

const char pathListSeparator = ':';

void endProcess(long id) { ::kill(static_cast<pid_t>(id), SIGKILL); }

bool endedByForce(int status) { return status == 128 + SIGKILL; }

std::string fileNotFoundMessage() { return std::strerror(ENOENT); }

const char* const nullDeviceName = "/dev/null";

}  // namespace zentaria::test
