#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentaria::test {

// Thrown when the server program ends before it is ready (it could not bind its port, say).
struct ServerEndedAtStart : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A server program started for a test (nginx, say) and ended, by its process id, when the object
// goes away. On Windows, where the tests run under Wine, the program is one of the build
// machine's (argv[0] and every path in argv are its own, see buildMachinePath) and its exit
// status is not known.
class ServerProcess {
 public:
  // Starts `argv` (argv[0] a full path) with standard input on /dev/null and its output appended
  // to `logFile`, then waits up to 10 s until 127.0.0.1:`port` accepts connections. Throws
  // ServerEndedAtStart when the program ends first, std::runtime_error when it is not ready.
  ServerProcess(const std::vector<std::string>& argv, const std::string& logFile, int port);
  // The same, waiting up to 10 s until `ready()` holds instead.
  ServerProcess(const std::vector<std::string>& argv, const std::string& logFile, const std::function<bool()>& ready);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Sends SIGTERM and waits: the exit status (128 + the signal for one ended by a signal); -1 on
  // Windows.
  int stop();

 private:
  int pid_ = -1;
};

}  // namespace zentaria::test
