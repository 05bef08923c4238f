/*
 * Takes addresses apart and resolves redirects with libcurl's URL API. parseHttpUrl decides what
 * is accepted, and comparableHttpUrl builds on its result. resolveLocation does not check the
 * scheme it ends up with; HttpClient::get does that by parsing the new address on its next turn.
 */
#include "net/http_url.h"

#include <cstdlib>

#include "core/ascii.h"
#include "net/curl_library.h"
#include "net/http_start.h"

namespace zentaria {
namespace {

// libcurl's URL handle, freed on every path.
class Url {
 public:
  // The handle is null when memory runs out: set() then returns false, and the cleanup accepts
  // null.
  explicit Url(const CurlLibrary& lib) : lib_(lib), handle_(lib.url()) {}
  ~Url() { lib_.urlCleanup(handle_); }
  Url(const Url&) = delete;
  Url& operator=(const Url&) = delete;

  // Any scheme is taken apart, also one this libcurl was built without, so that the launcher's
  // own rule (http and https only) decides, in the same words wherever it runs.
  bool set(const std::string& text) {
    return handle_ != nullptr &&
           lib_.urlSet(handle_, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
  }

  // An absent part comes back as an empty string. The text belongs to libcurl, so it is copied and
  // released with libcurl's own function.
  std::string get(CURLUPart part, unsigned flags = 0) const {
    char* text = nullptr;
    if (lib_.urlGet(handle_, part, &text, flags) != CURLUE_OK) return {};
    std::string result(text);
    lib_.free(text);
    return result;
  }

 private:
  const CurlLibrary& lib_;
  CURLU* handle_;
};

}  // namespace

Result<HttpTarget> parseHttpUrl(const std::string& url) {
  initialiseHttp();
  const auto& library = curlLibrary();
  if (!library) return std::unexpected(library.error());
  Url parsed(*library);
  if (!parsed.set(url)) return fail("unsupported URL \"" + url + "\": not an absolute http or https URL");
  HttpTarget target{parsed.get(CURLUPART_SCHEME), parsed.get(CURLUPART_HOST),
                    std::atoi(parsed.get(CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str())};
  if (target.scheme != "http" && target.scheme != "https") {
    return fail("unsupported protocol scheme \"" + target.scheme + "\" in \"" + url + "\"");
  }
  return target;
}

Result<std::string> comparableHttpUrl(const std::string& url) {
  const auto target = parseHttpUrl(url);
  if (!target) return std::unexpected(target.error());
  Url parsed(*curlLibrary());
  parsed.set(url);
  std::string text = target->scheme + "://" + lowerAscii(target->host) + ":" + std::to_string(target->port);
  text += parsed.get(CURLUPART_PATH);
  if (const std::string query = parsed.get(CURLUPART_QUERY); !query.empty()) text += "?" + query;
  return text;
}

Result<std::string> resolveLocation(const std::string& base, const std::string& location) {
  const auto& library = curlLibrary();
  if (!library) return std::unexpected(library.error());
  Url url(*library);
  if (!url.set(base) || !url.set(location)) return fail("invalid redirect location \"" + location + "\"");
  return url.get(CURLUPART_URL);
}

}  // namespace zentaria
