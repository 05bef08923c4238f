#pragma once

#include <string>

#include "core/error.h"

namespace zentaria {

// Opens `url` (an http or https address the launcher was built with, never outside input) in
// the user's web browser, through the system's own handler for web addresses, and returns once
// that handler is started, without waiting for it. Fails as startDetached does. Safe to call from
// any thread.
[[nodiscard]] Status openInWebBrowser(const std::string& url);

}  // namespace zentaria
