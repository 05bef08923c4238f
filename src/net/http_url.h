#pragma once

#include <string>

#include "core/error.h"

namespace zentaria {

// An absolute http or https address, taken apart.
struct HttpTarget {
  std::string scheme;  // "http" or "https"
  std::string host;    // as libcurl gives it: as written, an IPv6 address in brackets
  int port = 0;        // the scheme's default when the address names none
};

// The one rule for whether the launcher fetches an address, and where: it must be absolute, http
// or https, with a host, in libcurl's reading of it (so "http://h/a b", with a blank, or a port
// that is no number, is refused). The launcher's client, the publisher's manifest tool and its
// site check all ask this, so that none tells a publisher an address is fine that a player's
// launcher refuses. Fails with "unsupported URL \"URL\": not an absolute http or https URL" or
// "unsupported protocol scheme \"ftp\" in \"URL\"". Starts the HTTP layer (initialiseHttp) and
// loads libcurl when they are not yet (see curlLibrary), and fails with libcurl's loading error
// when it cannot be loaded. Any thread, once a program has started the HTTP layer itself.
[[nodiscard]] Result<HttpTarget> parseHttpUrl(const std::string& url);

// `url` as parseHttpUrl reads it, in one spelling for comparing addresses: the scheme and the host
// in lower case, the port always written, then the path and the query as libcurl gives them
// ("HTTPS://Updates.Example/game" and "https://updates.example:443/game" are the same address).
// Fails as parseHttpUrl does.
[[nodiscard]] Result<std::string> comparableHttpUrl(const std::string& url);

// `location` (a redirect's Location, absolute or relative) resolved against `base`, an address
// parseHttpUrl accepted. Fails with "invalid redirect location \"LOCATION\"".
[[nodiscard]] Result<std::string> resolveLocation(const std::string& base, const std::string& location);

}  // namespace zentaria
