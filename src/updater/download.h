#pragma once

#include <string>

#include "core/error.h"
#include "net/http_client.h"
#include "updater/file_digest.h"

namespace zentaria {

// Downloads `fileURL` to `filePath` (see nativePath) through `client`, creating the missing
// directories and truncating an existing file in place (its permission bits are kept). The body
// is streamed; a failure while it is copied leaves the partly written file behind. On success,
// returns the SHA-256 digest of the bytes written, so a caller can verify the file without
// reading it again, and the file written (empty when the system cannot say which it is). Fails with, in the order the
// steps are taken:
//   "indirme hatası: " + the HTTP client's message   no response was obtained
//   "sunucu hatası: " + status text ("404 Not Found")  any status other than 200
//   "klasör oluşturulamadı: " + the system's message
//   "dosya oluşturulamadı: " + the system's message
//   "yazma hatası: " + the cause                       the body broke off or could not be written
//   "dosya indirilemedi (0 byte yazıldı)"              an empty body
[[nodiscard]] Result<FileDigest> downloadFile(HttpClient& client, const std::string& fileURL,
                                              const std::string& filePath);

// The same with a client of its own, without the digest.
[[nodiscard]] Status downloadFile(const std::string& fileURL, const std::string& filePath);

}  // namespace zentaria
