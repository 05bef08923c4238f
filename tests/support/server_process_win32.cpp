#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "core/win32_text.h"
#include "process/windows_command_line.h"
#include "support/eventually.h"
#include "support/platform.h"
#include "support/server_process.h"

// The servers these tests start on Windows are the build machine's own programs (nginx), started
// from under Wine. Wine runs such a program beside its Windows processes and hands back no process
// to wait on or end, so the program is started by the build machine's shell, which first writes
// its own process id to a file and then becomes the server; the server's state is read from the
// build machine's /proc (drive Z:) and it is ended by the build machine's kill, by that id.

namespace zentaria::test {
namespace {

// Starts the build machine's program `argv` (argv[0] a full path there) and returns at once.
void startBuildMachineProgram(const std::vector<std::string>& argv) {
  std::wstring commandLine =
      toUtf16(windowsCommandLine("Z:" + argv[0], std::vector<std::string>(argv.begin() + 1, argv.end())));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    throw std::runtime_error("cannot start " + argv[0] + ": " + systemErrorText(GetLastError()));
  }
  // Under Wine these are empty for a program of the build machine; on Windows they would not be.
  if (started.hThread) CloseHandle(started.hThread);
  if (started.hProcess) CloseHandle(started.hProcess);
}

// Whether build machine process `pid` runs: it has an entry in /proc that is not a zombie (an
// ended process whose parent, Wine having let it go, is one that does not collect it).
bool running(long pid) {
  std::ifstream stat("Z:/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
}

}  // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& argv, const std::string& logFile,
                             const std::function<bool()>& ready) {
  const std::string pidFile = logFile + ".pid";
  std::filesystem::remove(pidFile);  // an earlier start's
  std::vector<std::string> shell{"/bin/sh", "-c", "echo $$ >\"$0\"; l=$1; shift; exec \"$@\" </dev/null >>\"$l\" 2>&1",
                                 buildMachinePath(pidFile), buildMachinePath(logFile)};
  shell.insert(shell.end(), argv.begin(), argv.end());
  startBuildMachineProgram(shell);

  const auto readPid = [&] {
    std::ifstream(pidFile) >> pid_;
    return pid_ > 0;
  };
  if (!eventually(readPid, std::chrono::seconds(10))) {
    throw std::runtime_error("the build machine's shell did not start " + argv[0]);
  }
  bool ended = false;
  if (!eventually([&] { return ready() || (ended = !running(pid_)); }, std::chrono::seconds(10))) {
    stop();
    throw std::runtime_error(argv[0] + " is not ready after 10 s; see " + logFile);
  }
  if (ended) {
    pid_ = -1;
    throw ServerEndedAtStart(argv[0] + " ended at start; see " + logFile);
  }
}

int ServerProcess::stop() {
  if (pid_ <= 0) return -1;
  const std::string pid = std::to_string(pid_);
  startBuildMachineProgram({"/bin/kill", "-TERM", pid});
  const long id = pid_;
  const auto ended = [id] { return !running(id); };
  if (!eventually(ended, std::chrono::seconds(10))) {
    startBuildMachineProgram({"/bin/kill", "-KILL", pid});
    (void)eventually(ended, std::chrono::seconds(10));
  }
  pid_ = -1;
  return -1;
}

}  // namespace zentaria::test
