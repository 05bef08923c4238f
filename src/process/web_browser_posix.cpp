#include "process/web_browser.h"

#include "process/child_process.h"

namespace zentaria {

// The desktop's handler of web addresses on free desktops.
Status openInWebBrowser(const std::string& url) { return startDetached("xdg-open", {url}); }

}  // namespace zentaria
