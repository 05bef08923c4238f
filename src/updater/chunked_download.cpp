#include "updater/chunked_download.h"

#include <algorithm>
#include <thread>

#include "chunks/chunk_assembly.h"
#include "chunks/chunk_index.h"
#include "chunks/local_chunks.h"
#include "core/ascii.h"
#include "core/file_replacement.h"
#include "core/file_status.h"
#include "core/hex.h"
#include "core/sha256.h"
#include "updater/sync_messages.h"

namespace zentaria {
namespace {

// Takes a 200 answer's body whole, up to `limit` bytes; anything else fails the transfer. What it
// holds is checked by its owner once the transfer has ended.
class BodySink : public ResponseSink {
 public:
  explicit BodySink(std::uint64_t limit) : limit_(limit) {}

  std::string body;

  Status begin(const ResponseHead& head) override {
    if (!deliversFile(head)) return fail(sync_messages::serverFailed(head.statusText));
    body.clear();
    return {};
  }
  Status write(std::string_view bytes) override {
    if (bytes.size() > limit_ - body.size()) return fail("more bytes than its entry names");
    body.append(bytes);
    return checked();
  }

 protected:
  // Called after each write, for what can be refused before the body is whole.
  virtual Status checked() { return {}; }

 private:
  std::uint64_t limit_;
};

// A chunk index, refused as soon as its header says it is not the size its entry names, or
// cannot be its file's (before its records arrive).
class IndexSink final : public BodySink {
 public:
  explicit IndexSink(std::uint64_t size) : BodySink(size), size_(size) {}

 private:
  Status checked() override {
    if (headerChecked_ || body.size() < chunkIndexHeaderBytes) return {};
    headerChecked_ = true;
    const auto header = decodeChunkIndexHeader(body);
    if (!header) return std::unexpected(header.error());
    if (header->bytes() != size_) return fail("the chunk index is not the size its entry names");
    return {};
  }

  std::uint64_t size_;
  bool headerChecked_ = false;
};

// Whatever the transfer ahead gave, or a fetch of the sync's own where it gave nothing.
template <typename Sink, typename... Args>
Status fetchInto(HttpClient& client, RequestsAhead& ahead, std::size_t number, const std::string& url, Sink& sink,
                 Args... args) {
  if (std::optional<Transfer> taken = ahead.take(number, sink)) {
    if (*taken) return {};
    return std::unexpected(static_cast<Error>(taken->error()));
  }
  Sink own(args...);
  const Transfer fetched = client.get(url, own);
  if (!fetched) return std::unexpected(static_cast<Error>(fetched.error()));
  sink.body = std::move(own.body);
  return {};
}

// The chunks the local files lack, from the entry's index's store, through the transfers ahead.
class ServerChunks final : public ChunkSupply {
 public:
  ServerChunks(HttpClient& client, RequestsAhead& ahead, std::size_t entry, const ChunkIndex& index,
               std::string_view indexURL)
      : client_(client), ahead_(ahead), entry_(entry), index_(index), indexURL_(indexURL) {}

  void ask(std::span<const std::size_t> chunks) override {
    std::vector<std::pair<std::size_t, std::string>> items;
    items.reserve(chunks.size());
    for (const std::size_t place : chunks) {
      items.emplace_back(aheadNumber(entry_, chunkPart(place)), chunkAddress(indexURL_, index_.chunks[place]));
    }
    ahead_.ask(std::move(items));
  }

  Result<std::string> take(std::size_t place) override {
    const ChunkRecord& chunk = index_.chunks[place];
    BodySink sink(chunk.storedSize);
    if (Status fetched = fetchInto(client_, ahead_, aheadNumber(entry_, chunkPart(place)), chunkAddress(indexURL_, chunk),
                                   sink, std::uint64_t{chunk.storedSize});
        !fetched) {
      return std::unexpected(fetched.error());
    }
    return std::move(sink.body);
  }

 private:
  HttpClient& client_;
  RequestsAhead& ahead_;
  std::size_t entry_;
  const ChunkIndex& index_;
  std::string_view indexURL_;
};

// The index, checked against its entry.
Result<ChunkIndex> fetchIndex(HttpClient& client, RequestsAhead& ahead, std::size_t entry, const ChunkIndexRef& chunks) {
  if (chunks.size > largestChunkIndexBytes) return fail("the chunk index is larger than an index may be");
  const std::string url(chunks.URL);
  IndexSink sink(chunks.size);
  if (Status fetched = fetchInto(client, ahead, aheadNumber(entry, indexPart), url, sink, chunks.size); !fetched) {
    return std::unexpected(fetched.error());
  }
  if (sink.body.size() != chunks.size) return fail("the chunk index is not the size its entry names");
  // Nothing of the index is read before it is known to be the one the entry names.
  if (!equalsIgnoringAsciiCase(toHex(sha256Of(sink.body)), chunks.SHA256)) {
    return fail("the chunk index is not the one its entry names");
  }
  return decodeChunkIndex(sink.body);
}

// Where the whole download does no better than a rebuild: the fetch of the chunks the local files
// lack, each a request of its own, costs at least half the file.
bool cheaperWhole(const ChunkIndex& index, std::span<const std::size_t> missing) {
  constexpr std::uint64_t requestCost = 4 * 1024;  // a request's head and its answer's, and its turn
  return 2 * (storedBytesOf(index, missing) + missing.size() * requestCost) > index.fileSize;
}

unsigned cuttingThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

}  // namespace

bool rebuildsFromChunks(const FileEntryView& entry, const std::string& path) {
  if (!entry.Chunks) return false;
  const auto status = fileStatusAt(path);
  return status && status->version.size > 0;
}

std::optional<Result<DownloadedFile>> rebuildFromChunks(HttpClient& client, RequestsAhead& ahead, std::size_t entry,
                                                        const ChunkIndexRef& chunks, const std::string& filePath,
                                                        std::string_view expectedDigest,
                                                        const std::vector<std::string>& leftovers) {
  std::vector<OpenFile> opened;
  opened.reserve(1 + leftovers.size());
  if (auto old = OpenFile::openForReading(filePath)) opened.push_back(std::move(*old));
  for (const std::string& staged : leftovers) {
    if (auto left = OpenFile::openForReading(staged)) opened.push_back(std::move(*left));
  }
  if (opened.empty()) return std::nullopt;

  const auto index = fetchIndex(client, ahead, entry, chunks);
  if (!index || index->fileSize == 0) return std::nullopt;

  auto begun = FileReplacement::begin(filePath);
  if (!begun) return fail(sync_messages::createFailed(begun.error().message));
  OpenFile& staged = begun->file;
  if (Status room = staged.reserve(index->fileSize); !room) return fail(sync_messages::writeFailed(room.error().message));

  std::vector<const OpenFile*> sources;
  for (const OpenFile& source : opened) sources.push_back(&source);
  const auto local = placeLocalChunks(*index, sources, staged, cuttingThreads());
  if (!local) return fail(sync_messages::writeFailed(local.error().message));
  opened.clear();  // read once, and no more needed: the leftovers among them may go

  if (cheaperWhole(*index, missingChunks(*index, *local))) return std::nullopt;
  ServerChunks server(client, ahead, entry, *index, chunks.URL);
  const auto digest = completeRebuild(*index, *local, staged, server);
  if (!digest || !equalsIgnoringAsciiCase(*digest, expectedDigest)) return std::nullopt;

  auto identity = staged.identity();
  if (Status closed = staged.close(); !closed) return fail(sync_messages::writeFailed(closed.error().message));
  if (Status renamed = begun->replacement.commit(); !renamed) {
    return fail(sync_messages::writeFailed(renamed.error().message));
  }
  return DownloadedFile{*digest, identity ? std::optional(*identity) : std::nullopt, begun->replacement.replaced()};
}

}  // namespace zentaria
