#include "updater/download.h"

#include <cassert>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/ascii.h"
#include "core/file_replacement.h"
#include "core/native_path.h"
#include "core/sequence_checker.h"
#include "core/system_message.h"
#include "updater/hashing_file_writer.h"
#include "updater/sync_messages.h"

namespace zentaria {
namespace {

// Writes a 200 answer's body to a staged file, hashing it on the way; refuses any other answer
// before the file system is touched. Every call comes from one thread, the one that fetches the
// file (the promise of every ResponseSink), which the sanitizer builds check: the staged file is
// made, written and finished where the caller waits for it.
class DownloadSink final : public ResponseSink {
 public:
  explicit DownloadSink(const std::string& path) : path_(path) {}

  Status begin(const ResponseHead& head) override {
    assert(thread_.onOwnThread());
    if (!deliversFile(head)) return fail(sync_messages::serverFailed(head.statusText));

    const std::filesystem::path parent = nativePath(path_).parent_path();
    if (std::error_code error; !parent.empty() && !std::filesystem::create_directories(parent, error) && error) {
      return fail(
          sync_messages::folderFailed(fileError("mkdir", utf8Path(parent), errorText(error), refusesAccess(error))));
    }
    auto begun = FileReplacement::begin(path_);
    if (!begun) return fail(sync_messages::createFailed(begun.error()));
    replacement_.emplace(std::move(begun->replacement));
    file_ = HashingFileWriter::create(std::move(begun->file));
    return {};
  }

  Status write(std::string_view bytes) override {
    assert(thread_.onOwnThread());
    if (Status written = file_->write(bytes); !written) return fail(sync_messages::writeFailed(written.error()));
    return {};
  }

  // The outcome once the transfer has ended with `transfer`; the staged file is put in place only
  // when it holds what was expected, and removed on every other path.
  [[nodiscard]] Result<DownloadedFile> finish(const Transfer& transfer, std::string_view expectedDigest) {
    assert(thread_.onOwnThread());
    if (!transfer) return fail(sync_messages::transferFailed(transfer.error()));
    if (!replacement_ || !file_) {  // a transfer that succeeds has called begin(): never so
      return fail(
          sync_messages::transferFailed(TransferError{{"the transfer gave no answer"}, TransferStage::BeforeAnswer}));
    }
    auto identity = file_->identity();
    auto digest = file_->finish();
    if (!digest) return fail(sync_messages::writeFailed(digest.error()));
    if (file_->size() == 0) return fail(std::string(sync_messages::nothingWritten));
    if (!expectedDigest.empty() && !equalsIgnoringAsciiCase(*digest, expectedDigest)) {
      return fail(sync_messages::digestMismatch(path_));
    }
    if (Status renamed = replacement_->commit(); !renamed) {
      return fail(sync_messages::writeFailed(renamed.error()));
    }
    return DownloadedFile{std::move(*digest), identity ? std::optional(*identity) : std::nullopt,
                          replacement_->replaced()};
  }

 private:
  const std::string& path_;
  [[maybe_unused]] SequenceChecker thread_;  // every call
  // Declared before the writer, which is destroyed first: the staged file is closed before it is
  // removed.
  std::optional<FileReplacement> replacement_;
  std::unique_ptr<HashingFileWriter> file_;  // set by begin(), which a transfer that succeeds has called
};

}  // namespace

Result<DownloadedFile> downloadFile(HttpClient& client, const std::string& fileURL, const std::string& filePath,
                                    std::string_view expectedDigest) {
  DownloadSink sink(filePath);
  return sink.finish(client.get(fileURL, sink), expectedDigest);
}

Result<DownloadedFile> downloadFile(HttpClient& client, RequestsAhead& ahead, std::size_t number,
                                    const std::string& fileURL, const std::string& filePath,
                                    std::string_view expectedDigest) {
  {
    DownloadSink sink(filePath);
    // Given whole, or refused by the player's disk: that outcome stands. A transfer ahead that
    // failed in any other way is fetched again now.
    if (const std::optional<Transfer> taken = ahead.take(number, sink)) return sink.finish(*taken, expectedDigest);
  }  // what the sink took of a transfer that broke off goes with it
  return downloadFile(client, fileURL, filePath, expectedDigest);
}

Status downloadFile(const std::string& fileURL, const std::string& filePath) {
  HttpClient client;
  const auto downloaded = downloadFile(client, fileURL, filePath);
  if (!downloaded) return std::unexpected(downloaded.error());
  return {};
}

}  // namespace zentaria
