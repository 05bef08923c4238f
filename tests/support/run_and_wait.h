#pragma once

#include <string>
#include <vector>

#include "core/error.h"
#include "process/child_process.h"

namespace zentaria::test {

// Runs `program` with its console hidden, as the launcher starts the system's tools, and waits
// for it; its exit status. Fails as ChildProcess::start does.
[[nodiscard]] inline Result<int> runAndWait(const std::string& program, const std::vector<std::string>& arguments) {
  ChildOptions options;
  options.hideConsole = true;
  auto child = ChildProcess::start(program, arguments, options);
  if (!child) return std::unexpected(child.error());
  return child->wait();
}

}  // namespace zentaria::test
