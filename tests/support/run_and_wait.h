#pragma once

#include <sstream>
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

// A program's exit status (-1 where it could not be started or waited for) and what it wrote to
// its standard output (the reason, where it could not be started).
struct ProgramRun {
  int status = -1;
  std::string output;
};

// Runs `program` with its standard output captured and waits for it.
inline ProgramRun runCapturing(const std::string& program, const std::vector<std::string>& arguments) {
  ChildOptions options;
  options.captureOutput = true;
  auto child = ChildProcess::start(program, arguments, options);
  if (!child) return {-1, child.error().message};
  ProgramRun run;
  run.output = child->readOutput().value_or("");
  run.status = child->wait().value_or(-1);
  return run;
}

// The lines of `text`, without their line ends.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace zentaria::test
