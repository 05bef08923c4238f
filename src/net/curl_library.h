#pragma once

#include <curl/curl.h>

#include "core/error.h"

namespace zentaria {

// The libcurl functions the HTTP client calls, each reached through this table.
struct CurlLibrary {
  decltype(&curl_easy_init) easyInit;
  decltype(&curl_easy_cleanup) easyCleanup;
  decltype(&curl_easy_setopt) easySetopt;
  decltype(&curl_easy_getinfo) easyGetinfo;
  decltype(&curl_easy_perform) easyPerform;
  decltype(&curl_easy_pause) easyPause;
  decltype(&curl_easy_strerror) easyStrerror;
  decltype(&curl_easy_option_by_id) easyOptionById;
  decltype(&curl_multi_init) multiInit;
  decltype(&curl_multi_cleanup) multiCleanup;
  decltype(&curl_multi_setopt) multiSetopt;
  decltype(&curl_multi_add_handle) multiAddHandle;
  decltype(&curl_multi_remove_handle) multiRemoveHandle;
  decltype(&curl_multi_perform) multiPerform;
  decltype(&curl_multi_poll) multiPoll;
  decltype(&curl_multi_wakeup) multiWakeup;
  decltype(&curl_multi_info_read) multiInfoRead;
  decltype(&curl_multi_strerror) multiStrerror;
  decltype(&curl_slist_append) slistAppend;
  decltype(&curl_slist_free_all) slistFreeAll;
  decltype(&curl_url) url;
  decltype(&curl_url_cleanup) urlCleanup;
  decltype(&curl_url_get) urlGet;
  decltype(&curl_url_set) urlSet;
  decltype(&curl_free) free;
};

// libcurl, started for the process (curl_global_init) the first time it is asked for, from any
// thread; the caller has started its TLS library first (initialiseTlsLibrary). On Linux libcurl
// is loaded only then, with the thirty-odd libraries it needs, rather than as the program starts:
// the launcher window needs none of them, and loading them delayed it by about a tenth of its
// start. On Windows it is linked in. When it cannot be loaded, every call fails with the
// loader's words ("libcurl.so.4: cannot open shared object file: ...").
[[nodiscard]] const Result<CurlLibrary>& curlLibrary();

}  // namespace zentaria
