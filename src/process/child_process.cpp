/*
 * Runs other programs in two ways on top of ChildProcess::start(): one collects the output and
 * waits for the exit, the other returns once the program has started and leaves the waiting to a
 * background thread.
 */
#include "process/child_process.h"

#include <system_error>
#include <thread>

namespace zentaria {

ChildProcess::ChildProcess(HandlesPtr handles) : handles_(std::move(handles)) {}
ChildProcess::ChildProcess(ChildProcess&& other) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept = default;
ChildProcess::~ChildProcess() = default;

Result<std::string> runAndCapture(const std::string& program, const std::vector<std::string>& arguments) {
  ChildOptions options;
  options.hideConsole = true;
  options.captureOutput = true;
  auto child = ChildProcess::start(program, arguments, options);
  if (!child) return std::unexpected(child.error());
  // Read before waiting: a child that fills its output pipe blocks until someone reads, and would
  // never exit. The wait follows even a failed read, whose error is then reported first.
  auto output = child->readOutput();
  const auto status = child->wait();
  if (!output) return output;
  if (!status) return std::unexpected(status.error());
  if (*status != 0) return fail(program + ": exit status " + std::to_string(*status));
  return output;
}

Status startDetached(const std::string& program, const std::vector<std::string>& arguments) {
  ChildOptions options;
  options.hideConsole = true;
  auto child = ChildProcess::start(program, arguments, options);
  if (!child) return std::unexpected(child.error());
  try {
    // The thread owns the child and discards its exit status, so success here means only that the
    // program started.
    std::thread([child = std::move(*child)]() mutable { (void)child.wait(); }).detach();
  } catch (const std::system_error&) {
    return {};  // without a thread to reap it the process still runs; it is only left unreaped
  }
  return {};
}

}  // namespace zentaria
