#include "process/web_browser.h"

#include "process/child_process.h"

namespace zentaria {

// The shell's handler of web addresses, started like any other program, so that no console and
// no shell interpretation of the address is involved.
Status openInWebBrowser(const std::string& url) {
  return startDetached("rundll32", {"url.dll,FileProtocolHandler", url});
}

}  // namespace zentaria
