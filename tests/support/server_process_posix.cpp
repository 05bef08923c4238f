/*
 * Spawns a server, polls until it is ready or has ended, and later stops it by signal. A positive
 * pid_ means a child still to be waited for; it goes back to -1 once the child is collected, so
 * that no signal reaches a reused id.
 */
#include "support/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/eventually.h"

extern char** environ;

namespace zentaria::test {

ServerProcess::ServerProcess(const std::vector<std::string>& argv, const std::string& logFile,
                             const std::function<bool()>& ready) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // posix_spawn finds the end of the arguments by this null.
  args.push_back(nullptr);
  const int error = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0]);

  bool ended = false;
  const bool started = eventually(
      [&] {
        int status = 0;
        // WNOHANG gives 0 while the child runs. Looking for its end before ready() keeps another
        // program answering on the same port from passing for this server.
        ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
        return ended || ready();
      },
      std::chrono::seconds(10));
  if (ended) {
    pid_ = -1;
    throw ServerEndedAtStart(argv[0] + " ended at start; see " + logFile);
  }
  if (!started) {
    // The destructor does not run when the constructor throws, so the child is ended here.
    stop();
    throw std::runtime_error(argv[0] + " is not ready after 10 s; see " + logFile);
  }
}

int ServerProcess::stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  // A server that SIGTERM (15) ends without its own handler gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace zentaria::test
