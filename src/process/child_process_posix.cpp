// Child processes on Linux with glibc 2.34 or later: pipe2, and posix_spawn's file actions
// posix_spawn_file_actions_addchdir_np and posix_spawn_file_actions_addclosefrom_np, which other
// POSIX systems spell differently or lack; and Linux's process file descriptors (pidfd_open,
// Linux 5.3) for a wait with a limit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/system_message.h"
#include "core/withheld_environment.h"
#include "process/child_process.h"
#include "process/executable_lookup.h"

namespace zentaria {

struct ChildProcess::Handles {
  pid_t pid = -1;
  int output = -1;            // read end of the captured standard output, or -1
  std::optional<int> status;  // once waited for

  ~Handles() {
    if (output >= 0) ::close(output);
  }
};

void ChildProcess::FreeHandles::operator()(Handles* handles) const { delete handles; }

Result<ChildProcess> ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                                         const ChildOptions& options) {
  const auto path = programPath(program);
  if (!path) return std::unexpected(path.error());

  int pipe[2] = {-1, -1};
  if (options.captureOutput && ::pipe2(pipe, O_CLOEXEC) != 0) return fail(program + ": pipe: " + systemMessage(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.captureOutput) {
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The null device and the output pipe, nothing else: whatever the launcher or a library has
  // open (sockets, files, the display connection) stays behind, marked close-on-exec or not.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!options.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  }

  // The launcher ignores SIGPIPE for its own sockets; a child starts with every signal at its
  // default and none blocked, as if started from a shell.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigset_t none;
  sigfillset(&defaults);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // The launcher's environment, with what it withholds from its own libraries put back.
  std::vector<std::string> environment = environmentForChildren();
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  HandlesPtr handles(new Handles);
  const int error = ::posix_spawn(&handles->pid, path->c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (options.captureOutput) {
    ::close(pipe[1]);
    handles->output = pipe[0];
  }
  if (error != 0) return systemFailure(program, error);
  return ChildProcess(std::move(handles));
}

long ChildProcess::id() const { return handles_->pid; }

Result<std::string> ChildProcess::readOutput() {
  std::string output;
  if (handles_->output < 0) return output;
  char buffer[32 * 1024];
  for (;;) {
    const ssize_t n = ::read(handles_->output, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("read output: " + systemMessage(errno));
    if (n == 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(std::exchange(handles_->output, -1));
  return output;
}

Result<int> ChildProcess::wait() {
  if (const std::optional<int> known = handles_->status) return *known;
  int status = 0;
  pid_t result = -1;
  do {
    result = ::waitpid(handles_->pid, &status, 0);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return fail("wait: " + systemMessage(errno));
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  handles_->status = exitStatus;
  return exitStatus;
}

Result<std::optional<int>> ChildProcess::waitFor(std::chrono::milliseconds limit) {
  if (const std::optional<int> known = handles_->status) return known;
  // A descriptor that becomes readable when the process ends, so the wait ends at once then.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, handles_->pid, 0));
  if (ended < 0) return fail("wait: " + systemMessage(errno));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int ready = -1;
  do {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watched{ended, POLLIN, 0};
    ready = ::poll(&watched, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
  } while (ready < 0 && errno == EINTR);
  const int pollError = errno;
  ::close(ended);
  if (ready < 0) return fail("wait: " + systemMessage(pollError));
  if (ready == 0) return std::nullopt;
  auto status = wait();
  if (!status) return std::unexpected(status.error());
  return *status;
}

}  // namespace zentaria
