#pragma once

#include <string>
#include <string_view>

#include "site_check.h"

namespace zentaria {

// The report for a person: a summary table (entries, bytes, the chunks checked where the manifest
// names chunk indexes, the signature's expiry when one was checked, problems by kind: the chunk
// store's kinds only where it names any), then every problem on a line of its own ("#3 data/x.pak: status:
// indirme hatası (x.pak): sunucu hatası: 404 Not Found"), the warnings, then a closing line
// saying whether the site is sound.
std::string textReport(const SiteReport& report, std::string_view baseURL);

// The same as one JSON object, for a publisher's pipeline:
//   {"site": ..., "entries": N, "bytes": N, "sound": bool, "problems_by_kind": {"path": N, ...},
//    "problems": [{"entry": N, "path": "...", "kind": "...", "message": "..."}, ...],
//    "warnings": ["..."], "chunked_entries": N, "chunks": N, "chunk_bytes": N,
//    "signature_expires": "2027-03-01T00:00:00Z"}, with "entry" null for a problem of the manifest
// itself, the chunk counts (and the chunk kinds in "problems_by_kind") only where the manifest
// names chunk indexes, and "signature_expires" only when a signature was checked.
// Text that is not UTF-8 is replaced, never fails.
std::string jsonReport(const SiteReport& report, std::string_view baseURL);

// `bytes` for a person: "1.5 MiB", "980 bytes".
std::string byteSize(std::uint64_t bytes);

}  // namespace zentaria
