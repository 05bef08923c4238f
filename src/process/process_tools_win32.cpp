#include <algorithm>
#include <chrono>
#include <vector>

#include "process/child_process.h"
#include "process/process_tools.h"

namespace zentaria {

Result<int> countGameProcesses(const std::string& processName) {
  const auto listing = runAndCapture("tasklist", {});
  if (!listing) return std::unexpected(listing.error());
  // A real listing names at least the system's own processes and tasklist itself; an empty one
  // means the tool did not work (Wine's tasklist is a stub that prints nothing and exits 0), and
  // counting it as "no games" would lift the instance limit unseen.
  if (listing->find_first_not_of(" \t\r\n") == std::string::npos) return fail("tasklist: the process listing is empty");
  return countInListing(*listing, processName);
}

void killGameProcesses() {
  // The three runs at once, each a process start of its own (slow on a busy machine), and waited
  // for together within one limit, so that closing the window never hangs on a tool that does not
  // end; a run still going on ends its games all the same.
  ChildOptions hidden;
  hidden.hideConsole = true;
  std::vector<ChildProcess> runs;
  for (const std::string& name : processes) {
    if (auto run = ChildProcess::start("taskkill", {"/F", "/IM", name}, hidden)) runs.push_back(std::move(*run));
  }
  const auto deadline = std::chrono::steady_clock::now() + killWaitLimit;
  for (ChildProcess& run : runs) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    (void)run.waitFor(std::max(left, std::chrono::milliseconds(0)));
  }
}

}  // namespace zentaria
