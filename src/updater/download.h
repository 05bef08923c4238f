#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/open_file.h"
#include "net/http_client.h"
#include "net/requests_ahead.h"

namespace zentaria {

// What a download put in place.
struct DownloadedFile {
  std::string digest;                    // SHA-256 of the bytes now at the path, 64 lower-case hex digits
  std::optional<FileIdentity> file;      // the file now at the path; empty when the system cannot say
  std::optional<FileIdentity> replaced;  // the file the path led to before; empty when there was none
};

// Downloads `fileURL` to `filePath` (see nativePath) through `client`, creating the missing
// directories. The body is streamed to a staged file beside the path and hashed as it is written;
// it is put at the path by one rename only once the transfer has ended cleanly and, when
// `expectedDigest` is not empty, its digest equals that one without regard to letter case (see
// FileReplacement). Any failure removes the staged file and leaves the path exactly as it was:
// the bytes of a broken or wrong download never stand under the listed name, and a link at the
// name is replaced, never written through. The permission bits of the file replaced are kept.
// Fails with, in the order the steps are taken:
//   "indirme hatası: " + the HTTP client's message   no response was obtained
//   "sunucu hatası: " + status text ("404 Not Found")  any status other than 200
//   "klasör oluşturulamadı: " + the system's message
//   "dosya oluşturulamadı: " + the system's message  the file at the path cannot be replaced
//   "yazma hatası: " + the cause                       the body broke off, or could not be written or renamed
//   "dosya indirilemedi (0 byte yazıldı)"              an empty body
//   the digest mismatch of sync_messages               the bytes are not the expected ones
[[nodiscard]] Result<DownloadedFile> downloadFile(HttpClient& client, const std::string& fileURL,
                                                  const std::string& filePath, std::string_view expectedDigest = {});

// The same, for entry `number` of a sync whose transfers go ahead of it: the answer `ahead` fetched
// for it when it has begun one (see RequestsAhead::take), else fetched now through `client`. The
// outcome is the one downloadFile gives: a failure to write it to the player's disk fails at once,
// and nothing of a transfer ahead that failed in any other way stands.
[[nodiscard]] Result<DownloadedFile> downloadFile(HttpClient& client, RequestsAhead& ahead, std::size_t number,
                                                  const std::string& fileURL, const std::string& filePath,
                                                  std::string_view expectedDigest);

// The same with a client of its own, without the digest.
[[nodiscard]] Status downloadFile(const std::string& fileURL, const std::string& filePath);

}  // namespace zentaria
