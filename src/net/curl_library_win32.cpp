/*
 * Starts the linked-in libcurl with curl_global_init and, if that succeeds, returns a table of its
 * functions' addresses. The table or the error is kept for the life of the process.
 */
#include "net/curl_library.h"

namespace zentaria {
namespace {

Result<CurlLibrary> start() {
  if (const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return fail("libcurl cannot start: " + std::string(curl_easy_strerror(code)));
  }
  // The initialisers are matched to the fields by position, so they must follow the order of
  // CurlLibrary's declaration. Swapping two of the same type, such as multiAddHandle and
  // multiRemoveHandle, would still compile.
  return CurlLibrary{&curl_easy_init,
                     &curl_easy_cleanup,
                     &curl_easy_setopt,
                     &curl_easy_getinfo,
                     &curl_easy_perform,
                     &curl_easy_pause,
                     &curl_easy_strerror,
                     &curl_easy_option_by_id,
                     &curl_multi_init,
                     &curl_multi_cleanup,
                     &curl_multi_setopt,
                     &curl_multi_add_handle,
                     &curl_multi_remove_handle,
                     &curl_multi_perform,
                     &curl_multi_poll,
                     &curl_multi_wakeup,
                     &curl_multi_info_read,
                     &curl_multi_strerror,
                     &curl_slist_append,
                     &curl_slist_free_all,
                     &curl_url,
                     &curl_url_cleanup,
                     &curl_url_get,
                     &curl_url_set,
                     &curl_free};
}

}  // namespace

const Result<CurlLibrary>& curlLibrary() {
  // The first call runs start(); calls made meanwhile from other threads wait for its result.
  static const Result<CurlLibrary> library = start();
  return library;
}

}  // namespace zentaria
