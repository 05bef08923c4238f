/*
 * Opens libcurl with dlopen, fills the CurlLibrary table by looking each function up by name, and
 * runs curl_global_init once every lookup has succeeded. The result, table or error, stays in a
 * function-local static, so callers share one load, and a load that returned an error is not tried
 * again.
 */
#include <dlfcn.h>

#include <optional>
#include <type_traits>

#include "net/curl_library.h"

namespace zentaria {
namespace {

// The library of the soname that the headers' ABI belongs to (libcurl's ABI 4, on OpenSSL).
constexpr const char* soname = "libcurl.so.4";

Result<CurlLibrary> load() {
  // Never closed: handles and the library's threads may live as long as the process.
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror may return null, and building a string from null is undefined, hence the fallback
    // text.
    const char* why = ::dlerror();
    return fail(why != nullptr ? why : std::string(soname) + ": cannot be loaded");
  }
  std::optional<Error> missing;
  // Casts each address to the pointer type of the field passed in. Lookups go on after a miss, but
  // the first one is reported, such as "libcurl.so.4: no curl_multi_poll".
  const auto find = [&](const char* name, auto& function) {
    void* address = ::dlsym(library, name);
    if (address == nullptr && !missing) missing = Error{std::string(soname) + ": no " + name};
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(address);
  };
  CurlLibrary curl{};
  find("curl_easy_init", curl.easyInit);
  find("curl_easy_cleanup", curl.easyCleanup);
  find("curl_easy_setopt", curl.easySetopt);
  find("curl_easy_getinfo", curl.easyGetinfo);
  find("curl_easy_perform", curl.easyPerform);
  find("curl_easy_pause", curl.easyPause);
  find("curl_easy_strerror", curl.easyStrerror);
  find("curl_easy_option_by_id", curl.easyOptionById);
  find("curl_multi_init", curl.multiInit);
  find("curl_multi_cleanup", curl.multiCleanup);
  find("curl_multi_setopt", curl.multiSetopt);
  find("curl_multi_add_handle", curl.multiAddHandle);
  find("curl_multi_remove_handle", curl.multiRemoveHandle);
  find("curl_multi_perform", curl.multiPerform);
  find("curl_multi_poll", curl.multiPoll);
  find("curl_multi_wakeup", curl.multiWakeup);
  find("curl_multi_info_read", curl.multiInfoRead);
  find("curl_multi_strerror", curl.multiStrerror);
  find("curl_slist_append", curl.slistAppend);
  find("curl_slist_free_all", curl.slistFreeAll);
  find("curl_url", curl.url);
  find("curl_url_cleanup", curl.urlCleanup);
  find("curl_url_get", curl.urlGet);
  find("curl_url_set", curl.urlSet);
  find("curl_free", curl.free);
  decltype(&curl_global_init) globalInit = nullptr;
  find("curl_global_init", globalInit);
  // Checked before any pointer is called, since globalInit or easyStrerror may itself be the null
  // one.
  if (missing) return std::unexpected(std::move(*missing));

  if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return fail("libcurl cannot start: " + std::string(curl.easyStrerror(code)));
  }
  return curl;
}

}  // namespace

const Result<CurlLibrary>& curlLibrary() {
  // Initialisation of a local static is thread-safe: threads arriving during the load wait for it.
  static const Result<CurlLibrary> library = load();
  return library;
}

}  // namespace zentaria
