#include "process/child_process.h"
#include "process/process_tools.h"

namespace zentaria {

Result<int> countGameProcesses(const std::string& processName) {
  const auto listing = runAndCapture("tasklist", {});
  if (!listing) return std::unexpected(listing.error());
  return countInListing(*listing, processName);
}

void killGameProcesses() {
  for (const std::string& name : processes) (void)runAndWait("taskkill", {"/F", "/IM", name});
}

}  // namespace zentaria
