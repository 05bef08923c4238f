#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"

namespace zentaria {

struct ChildOptions {
  // The child's working directory; empty: the launcher's.
  std::string workingDirectory;
  // Give the child no console window (Windows; a console program would otherwise flash one).
  bool hideConsole = false;
  // Connect the child's standard output to a pipe for readOutput(); otherwise it goes to the
  // null device, as standard input and standard error always do.
  bool captureOutput = false;
};

// A child process started by the launcher. Owns its handles; destroying the object neither waits
// for nor ends the process. One thread at a time may use an object.
class ChildProcess {
 public:
  // Starts `program` with `arguments` (UTF-8). A program named without a directory ("tasklist")
  // is looked up with findExecutable; one with a directory ("./Zentar.exe") is used as written,
  // relative to the launcher's working directory. The environment is inherited; of the
  // launcher's open files and sockets, nothing but the standard streams (the null device, or the
  // output pipe). Fails with "PROGRAM: reason" in the system's words, or findExecutable's
  // message.
  [[nodiscard]] static Result<ChildProcess> start(const std::string& program, const std::vector<std::string>& arguments,
                                                  const ChildOptions& options = {});

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess();

  // The system's process id.
  long id() const;

  // Reads the captured standard output to its end (when the child closes it).
  [[nodiscard]] Result<std::string> readOutput();

  // Waits until the process ends; its exit status (128 + the signal for one ended by a signal).
  // Once it has ended, every later call gives the same status at once.
  [[nodiscard]] Result<int> wait();

  // Waits until the process ends or `limit` has passed: its exit status as wait() gives it, or
  // none while it still runs.
  [[nodiscard]] Result<std::optional<int>> waitFor(std::chrono::milliseconds limit);

 private:
  struct Handles;  // the platform's handles of the process
  struct FreeHandles {
    void operator()(Handles* handles) const;
  };
  using HandlesPtr = std::unique_ptr<Handles, FreeHandles>;
  explicit ChildProcess(HandlesPtr handles);
  HandlesPtr handles_;
};

// Runs `program` with its console hidden, captures its standard output and waits for it. Fails
// when it cannot be started or ends with a non-zero status ("tasklist: exit status 1").
[[nodiscard]] Result<std::string> runAndCapture(const std::string& program, const std::vector<std::string>& arguments);

// Starts `program` with its console hidden and does not wait for it; a thread of its own reaps
// it when it ends. Fails as ChildProcess::start.
[[nodiscard]] Status startDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace zentaria
