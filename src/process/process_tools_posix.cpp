// Game processes found through the process table (process_table_linux.cpp reads Linux's /proc).
#include <signal.h>
#include <unistd.h>

#include "process/process_table.h"
#include "process/process_tools.h"

namespace zentaria {

Result<int> countGameProcesses(const std::string& processName) {
  int count = 0;
  for (const ProcessImage& process : listProcesses()) {
    if (sameImageName(process.name, processName)) ++count;
  }
  return count;
}

void killGameProcesses() {
  // Left out below, so the caller survives even when its own image bears one of the names.
  const long self = ::getpid();
  for (const std::string& name : processes) {
    // The table is read anew for each name, so a process started since the previous pass can still
    // be caught. The result of kill is ignored: one failure does not stop the loop.
    for (const ProcessImage& process : listProcesses()) {
      if (process.id != self && sameImageName(process.name, name)) ::kill(static_cast<pid_t>(process.id), SIGKILL);
    }
  }
}

}  // namespace zentaria
