#pragma once

#include "core/error.h"
#include "core/sinks.h"
#include "net/http_client.h"
#include "updater/manifest.h"
#include "updater/manifest_trust.h"

namespace zentaria {

// Brings the game files in the working directory up to date with the update server named by
// launcher.ini: fetches BaseURL + "/filelist.json" and, entry by entry in manifest order, hashes
// the local file and downloads it when its digest differs from the manifest's (compared exactly,
// so an upper-case digest downloads every time). A download is put in place only once its
// transfer has ended and its bytes hold a non-empty digest (compared without regard to letter
// case): a failed one leaves the file as it was (see downloadFile). Files that are not listed
// are never touched; what a killed launcher's download left in a folder is removed when this
// sync first downloads into it. The first failure stops the sync; files already downloaded stay.
//
// An entry that names a chunk index (see ChunkIndexRef) and whose path leads to a file already is
// rebuilt from the chunks that file (and what a killed rebuild left in its folder) holds and those
// fetched, where that costs less than the whole file (see rebuildFromChunks); anything wrong on
// that path ends in the whole download, whose outcome is the entry's. The texts and the progress
// are a download's either way.
//
// Once the manifest has been decoded whole (and, signed, checked), the files found stale (or the
// chunk indexes of those to be rebuilt, and then their chunks) are asked for ahead of the sync, many at once (see
// RequestsAhead), while the sync still checks, reports, writes and verifies the entries one after another in order: an
// answer fetched ahead is written only in its entry's turn, and an entry whose transfer ahead failed in any way is
// fetched again then, with that outcome.
//
// One sync per game folder at a time: while another process or thread syncs the working
// directory, this one shows "Başka bir güncelleme sürüyor, bekleniyor..." on `statusLabel` and
// waits for it to end (see FolderLock), then syncs and finds its files up to date. A folder whose
// lock cannot be taken fails the sync at once ("klasör kilitlenemedi: lock .: REASON"); where its
// file system keeps no locks, the sync goes on without one.
//
// Reports on `statusLabel` "Kontrol ediliyor: NAME", then "Güncel: NAME" or "İndiriliyor: NAME",
// and on `progress`, when there is one, i / n before entry i and (i + 1) / n after a download,
// then 1 at the end. Writes no final text of its own.
//
// Fails with the settings error unchanged, "filelist alınamadı: " + cause (no manifest response,
// or "sunucu hatası: 404 Not Found" for a body that decodes under a status other than 200),
// "filelist JSON hatası: " + cause (a body that is not a manifest, whatever the status), or
// "indirme hatası (NAME): " + cause (a refused path, a failed download, a digest mismatch).
//
// The manifest is decoded as it arrives and may not pass `limits` ("filelist JSON hatası: the
// manifest is too large: ..."). With publisher keys in `trust`, the manifest's signature comes
// first and nothing is downloaded unless it holds (see ManifestTrust): "filelist imzası
// alınamadı: " + cause when it cannot be had, "filelist imzası doğrulanamadı: " + why when it, or
// the manifest against it, does not hold. Without keys no signature is asked for. Runs on the
// calling thread (never the GUI thread); all requests go through `client`, whose cancel() stops
// the sync.
[[nodiscard]] Status updateFiles(ProgressSink* progress, StatusSink& statusLabel, HttpClient& client,
                                 const ManifestLimits& limits = {}, const ManifestTrust& trust = builtInTrust());

// The same with a client of its own.
[[nodiscard]] Status updateFiles(ProgressSink* progress, StatusSink& statusLabel);

}  // namespace zentaria
