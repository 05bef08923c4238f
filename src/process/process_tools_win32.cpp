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
  for (const std::string& name : processes) (void)runAndWait("taskkill", {"/F", "/IM", name});
}

}  // namespace zentaria
