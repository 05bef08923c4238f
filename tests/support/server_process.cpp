#include "support/server_process.h"

#include <asio.hpp>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zentaria::test {

ServerProcess::ServerProcess(const std::vector<std::string>& argv, const std::string& logFile, int port) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int error = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0]);

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  asio::io_context io;
  for (;;) {
    asio::ip::tcp::socket probe(io);
    asio::error_code refused;
    probe.connect({asio::ip::make_address("127.0.0.1"), static_cast<std::uint16_t>(port)}, refused);
    if (!refused) return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error(argv[0] + " ended at start; see " + logFile);
    }
    if (std::chrono::steady_clock::now() > until) throw std::runtime_error(argv[0] + " does not listen; see " + logFile);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ServerProcess::~ServerProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

}  // namespace zentaria::test
