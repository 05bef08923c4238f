#include "updater/update_files.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "core/ascii.h"
#include "core/native_path.h"
#include "settings/launcher_settings.h"
#include "updater/digests_ahead.h"
#include "updater/download.h"
#include "updater/file_digest.h"
#include "updater/folder_lock.h"
#include "updater/game_path.h"
#include "updater/manifest.h"
#include "updater/sync_messages.h"

namespace zentaria {
namespace {

// Decodes the manifest as its body arrives, whatever the status. The body is received to its end,
// within the manifest's byte limit, so that a transfer that breaks off or a gzip body whose
// trailer does not match fails, whatever the first JSON value made of it.
class ManifestSink final : public ResponseSink {
 public:
  explicit ManifestSink(const ManifestLimits& limits) : decoder(limits) {}

  FileListDecoder decoder;
  bool begun = false;
  bool decoderFailed = false;

  Status begin(const ResponseHead&) override {
    begun = true;
    return {};
  }
  Status write(std::string_view bytes) override {
    Status written = decoder.write(bytes);
    decoderFailed = !written;
    return written;
  }
};

[[nodiscard]] Result<PackedFileList> fetchFileList(HttpClient& client, const ManifestLimits& limits) {
  const auto url = getServerFileListURL();
  if (!url) return std::unexpected(url.error());
  ManifestSink sink(limits);
  if (Status fetched = client.get(*url, sink); !fetched) {
    if (sink.decoderFailed) return std::unexpected(fetched.error());
    return fail(sync_messages::manifestFailed(sink.begun, fetched.error().message));
  }
  return sink.decoder.finish();
}

// The lock on the game folder for this sync, waited for with a word on `statusLabel` while
// another launcher syncs the folder. Empty where the file system has no locks: the sync goes on
// without one.
std::optional<FolderLock> lockGameFolder(StatusSink& statusLabel) {
  auto lock = FolderLock::tryTake(".");
  if (!lock) return std::nullopt;
  if (*lock) return std::move(*lock);
  statusLabel.setText("Başka bir güncelleme sürüyor, bekleniyor...");
  auto waited = FolderLock::take(".");
  if (!waited) return std::nullopt;
  return std::move(*waited);
}

}  // namespace

Status updateFiles(ProgressSink* progress, StatusSink& statusLabel, HttpClient& client, const ManifestLimits& limits) {
  const std::optional<FolderLock> lock = lockGameFolder(statusLabel);
  const auto list = fetchFileList(client, limits);
  if (!list) return std::unexpected(list.error());

  const std::size_t n = list->size();
  // Hashing is most of checking a folder of small files; the workers do it a window ahead while
  // this thread reports and downloads.
  DigestsAhead ahead(*list, std::max(1u, std::thread::hardware_concurrency()), 32);
  const auto report = [progress, n](std::size_t done) {
    if (progress != nullptr) progress->setValue(static_cast<double>(done) / static_cast<double>(n));
  };
  for (std::size_t i = 0; i < n; ++i) {
    const FileEntryView entry = (*list)[i];
    const std::string name(entry.Name);
    const auto failed = [&name](const std::string& cause) { return fail(sync_messages::entryFailed(name, cause)); };
    report(i);
    statusLabel.setText("Kontrol ediliyor: " + name);
    const auto path = checkGamePath(entry.Path);
    if (!path) return failed(path.error().message);

    const std::optional<std::string> hashed = ahead.take(i);
    if ((hashed ? *hashed : computeFileHash(*path)) == entry.SHA256) {
      statusLabel.setText("Güncel: " + name);
      continue;
    }
    statusLabel.setText("İndiriliyor: " + name);
    const auto digest = downloadFile(client, std::string(entry.URL), *path);
    ahead.filesChanged();
    if (!digest) return failed(digest.error().message);
    if (!entry.SHA256.empty() && !equalsIgnoringAsciiCase(*digest, entry.SHA256)) {
      std::error_code ignored;
      std::filesystem::remove(nativePath(*path), ignored);
      return failed(sync_messages::digestMismatch(entry.Path));
    }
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
