#include "updater/update_files.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/file_replacement.h"
#include "core/hand_over.h"
#include "core/sha256.h"
#include "net/requests_ahead.h"
#include "settings/launcher_settings.h"
#include "updater/chunked_download.h"
#include "updater/digests_ahead.h"
#include "updater/download.h"
#include "updater/folder_lock.h"
#include "updater/game_path.h"
#include "updater/manifest.h"
#include "updater/manifest_signature.h"
#include "updater/signature_fetch.h"
#include "updater/sync_messages.h"

namespace zentaria {
namespace {

// Decodes the manifest as its body arrives, whatever the status. The body is received to its end,
// within the manifest's byte limit, so that a transfer that breaks off or a gzip body whose
// trailer does not match fails, whatever the first JSON value made of it. A signed manifest is
// also hashed as it arrives, and ended as soon as it is longer than the signature says; a failure
// to decode it waits until the body is known to be the signed one.
class ManifestSink final : public ResponseSink {
 public:
  ManifestSink(const ManifestLimits& limits, const ManifestSignature* signature, DecodedEntries* entries)
      : decoder(limits, entries), signature_(signature) {}

  FileListDecoder decoder;
  int status = 0;
  std::string statusText;
  std::uint64_t received = 0;
  Sha256 digest;
  Status decoded;  // a signed manifest's decoding failure, reported once the body is checked
  std::chrono::steady_clock::time_point answered;  // when its answer began

  Status begin(const ResponseHead& head) override {
    answered = std::chrono::steady_clock::now();
    status = head.status;
    statusText = head.statusText;
    return {};
  }
  Status write(std::string_view bytes) override {
    if (signature_ == nullptr) return decoder.write(bytes);
    if (bytes.size() > signature_->length - received) {
      return fail(sync_messages::signatureRefused("the manifest is longer than the " +
                                                  std::to_string(signature_->length) + " bytes it was signed with"));
    }
    received += bytes.size();
    digest.update(bytes);
    if (decoded) decoded = decoder.write(bytes);
    return {};
  }

 private:
  const ManifestSignature* signature_;
};

// The manifest, its entries told to `entries` as they are decoded (unsigned) or not at all (signed),
// and how long its request took to begin its answer in `answerTime`.
[[nodiscard]] Result<PackedFileList> fetchFileList(HttpClient& client, const ManifestLimits& limits,
                                                   const ManifestTrust& trust, DecodedEntries& entries,
                                                   std::chrono::steady_clock::duration& answerTime) {
  const auto url = getServerFileListURL();
  if (!url) return std::unexpected(url.error());
  std::optional<ManifestSignature> signature;
  if (!trust.keys.empty()) {
    auto checked = fetchManifestSignature(client, *url, trust, std::chrono::system_clock::now());
    if (!checked) return std::unexpected(checked.error());
    signature = std::move(*checked);
    if (signature->length > limits.bytes) {
      return fail(sync_messages::manifestTooLarge(limits.bytes, "bytes"));
    }
  }
  // A signed manifest's entries are acted on only once the manifest is known to be the signed
  // one: nothing of the folder is read before (the workers take them from the whole list).
  ManifestSink sink(limits, signature ? &*signature : nullptr, signature ? nullptr : &entries);
  const auto asked = std::chrono::steady_clock::now();
  if (const Transfer fetched = client.get(*url, sink); !fetched)
    return fail(sync_messages::manifestFailed(fetched.error()));
  answerTime = sink.answered - asked;
  if (signature) {
    if (Status same = checkSignedManifest(*signature, sink.received, sink.digest.hexDigest()); !same) {
      return std::unexpected(same.error());
    }
    if (!sink.decoded) return std::unexpected(sink.decoded.error());
  }
  auto list = sink.decoder.finish();
  // A body that is no manifest fails as such whatever the status (an HTML error page); one that
  // decodes under a status other than 200 fails with the status.
  if (list && sink.status != 200) return fail(sync_messages::manifestStatusFailed(sink.statusText));
  if (list && signature) {
    if (Status digested = checkEveryEntryHasDigest(*list); !digested) return std::unexpected(digested.error());
  }
  return list;
}

// The lock on the game folder for this sync, waited for with a word on `statusLabel` while
// another launcher syncs the folder (one that holds nothing where the file system keeps no locks).
[[nodiscard]] Result<FolderLock> lockGameFolder(StatusSink& statusLabel) {
  auto lock = FolderLock::tryTake(".");
  if (!lock) return fail(sync_messages::lockFailed(lock.error().message));
  if (std::optional<FolderLock>& free = *lock; free) return std::move(*free);
  statusLabel.setText(std::string(sync_messages::waitingForOtherSync));
  auto waited = FolderLock::take(".");
  if (!waited) return fail(sync_messages::lockFailed(waited.error().message));
  return std::move(*waited);
}

// Removes what a download that never ended (the launcher killed) left in a folder, the first time
// the sync downloads into it: the file whose download was cut off is still stale then, so the
// next sync downloads it again and finds what was left. A sync that downloads nothing lists no
// folder (listing every folder of 100,000 files cost a tenth of checking them).
class StagedLeftovers {
 public:
  // `path` as checkGamePath gives it.
  void clean(std::string_view path) {
    const std::string_view folder = folderOf(path);
    if (folder == last_) return;  // entries of one folder mostly follow each other
    last_ = std::string(folder);
    if (cleaned_.insert(last_).second) removeStagedFiles(last_);
  }

  // The staged files in `path`'s folder, before this sync has cleaned it: what a killed rebuild of
  // a file there left holds chunks of its new version.
  std::vector<std::string> before(std::string_view path) const {
    const std::string folder(folderOf(path));
    if (cleaned_.contains(folder)) return {};
    return stagedFilesIn(folder);
  }

 private:
  static std::string_view folderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view(".") : path.substr(0, slash);
  }

  std::string last_;
  std::unordered_set<std::string> cleaned_;
};

// Asks for the files of the entries judged stale ahead of the sync, whose paths the sync would
// write to (a refused path fails the sync before its turn; nothing is asked for it).
class StaleFetcher final : public StaleEntries {
 public:
  StaleFetcher(const PackedFileList& list, RequestsAhead& requests) : list_(list), requests_(requests) {}

  void stale(std::span<const std::size_t> indexes) override {
    std::vector<std::pair<std::size_t, std::string>> items;
    items.reserve(indexes.size());
    for (const std::size_t index : indexes) {
      const FileEntryView entry = list_[index];
      const auto path = checkGamePath(entry.Path);
      if (!path || !lowestFor(*path, index)) continue;
      // A file the sync will rebuild from its chunks needs its chunk index first, not the file.
      if (entry.Chunks && rebuildsFromChunks(entry, *path)) {
        items.emplace_back(aheadNumber(index, indexSlot), std::string(entry.Chunks->URL));
      } else {
        items.emplace_back(aheadNumber(index), std::string(entry.URL));
      }
    }
    requests_.ask(std::move(items));
  }

 private:
  // Whether no entry below `index` naming `path` (as checkGamePath gives it) was asked for: once
  // the first is written a later one is mostly found current, so it is fetched, if at all, in its
  // turn. The workers tell their batches in any order, so a later entry may have been asked for
  // first; the lower one is asked for all the same, as it is the one the sync will download.
  // Paths are remembered by a hash; two that meet only cost the later a fetch in turn.
  bool lowestFor(const std::string& path, std::size_t index) {
    const std::uint64_t key = std::hash<std::string>{}(path);
    auto asked = asked_.lock();
    const auto [it, fresh] = asked->try_emplace(key, index);
    if (fresh || index < it->second) {
      it->second = index;
      return true;
    }
    return false;
  }

  const PackedFileList& list_;
  RequestsAhead& requests_;
  // The lowest entry asked for of each path, by the path's hash; told from every worker's thread.
  HandOver<std::unordered_map<std::uint64_t, std::size_t>> asked_;
};

// Hashing small files stops gaining from more threads past a few, as they meet in the file
// system's own locks: on 8 cores, 4 workers checked 100,000 files as fast as 8 (docs/speed.md).
constexpr unsigned maxDigestWorkers = 4;

}  // namespace

Status updateFiles(ProgressSink* progress, StatusSink& statusLabel, HttpClient& client, const ManifestLimits& limits,
                   const ManifestTrust& trust) {
  const Result<FolderLock> lock = lockGameFolder(statusLabel);
  if (!lock) return std::unexpected(lock.error());
  // Hashing is most of checking a folder of small files; the workers do it from the moment an
  // entry is decoded, while this thread receives the rest of the manifest, reports and downloads.
  // The list is declared first: it outlives the workers that read its entries.
  // The transfers ahead are fed by the workers, so they outlive them too.
  Result<PackedFileList> list;
  std::optional<RequestsAhead> requests;
  std::optional<StaleFetcher> fetcher;
  DigestsAhead ahead(std::clamp(std::thread::hardware_concurrency(), 1u, maxDigestWorkers));
  std::chrono::steady_clock::duration manifestAnswer{};
  list = fetchFileList(client, limits, trust, ahead, manifestAnswer);
  if (!list) return std::unexpected(list.error());
  // Only now, with the manifest whole and trusted, does any request for a file go out (and the
  // thread that makes them start): the files judged stale are asked for ahead of the sync, which
  // still writes each in its turn. It waits for an answer ahead to begin about as long as its own
  // request would take, as the manifest's took (a quarter of a second at least: on a fast server
  // a busy machine's own delays are longer than the server's).
  RequestsAhead::Limits bounds;
  bounds.firstWait =
      std::max(std::chrono::milliseconds(250), std::chrono::ceil<std::chrono::milliseconds>(2 * manifestAnswer));
  ahead.follow(*list, &fetcher.emplace(*list, requests.emplace(client.rules(), bounds)));

  StagedLeftovers leftovers;
  const std::size_t n = list->size();
  const auto report = [progress, n](std::size_t done) {
    if (progress != nullptr) progress->setValue(static_cast<double>(done) / static_cast<double>(n));
  };
  for (std::size_t i = 0; i < n; ++i) {
    const FileEntryView entry = (*list)[i];
    const std::string name(entry.Name);
    const auto failed = [&name](const std::string& cause) { return fail(sync_messages::entryFailed(name, cause)); };
    report(i);
    statusLabel.setText(sync_messages::checking(name));
    const auto path = checkGamePath(entry.Path);
    if (!path) return failed(path.error().message);

    if (ahead.holdsDigest(i, *path, entry.SHA256)) {
      statusLabel.setText(sync_messages::upToDate(name));
      continue;
    }
    statusLabel.setText(sync_messages::downloading(name));
    ahead.writing();
    // Rebuilt from its chunks where it has them and they cost less, else downloaded whole, with
    // that download's outcome.
    std::optional<Result<DownloadedFile>> rebuilt;
    if (entry.Chunks) {
      rebuilt = rebuildFromChunks(client, *requests, i, *entry.Chunks, *path, entry.SHA256, leftovers.before(*path));
    }
    leftovers.clean(*path);
    const auto downloaded =
        rebuilt ? std::move(*rebuilt)
                : downloadFile(client, *requests, aheadNumber(i), std::string(entry.URL), *path, entry.SHA256);
    if (!downloaded) return failed(downloaded.error().message);
    // The verdicts on the file that stood at the name are spoiled: the name leads to the new one.
    ahead.written(downloaded->replaced ? downloaded->replaced : downloaded->file);
    report(i + 1);
  }
  if (progress != nullptr) progress->setValue(1.0);
  return {};
}

Status updateFiles(ProgressSink* progress, StatusSink& statusLabel) {
  HttpClient client;
  return updateFiles(progress, statusLabel, client);
}

}  // namespace zentaria
