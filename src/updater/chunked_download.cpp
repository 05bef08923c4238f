#include "updater/chunked_download.h"

#include <algorithm>
#include <thread>

#include "chunks/chunk_assembly.h"
#include "chunks/chunk_index.h"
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
    if (bytes.size() > limit_ - body.size()) return fail("more than " + std::to_string(limit_) + " bytes came");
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

  // From the cutting threads as well as the sync's: the transfers ahead take items from any thread.
  void ask(std::span<const std::size_t> chunks) override {
    std::vector<std::pair<std::size_t, std::string>> items;
    items.reserve(chunks.size());
    for (const std::size_t place : chunks) {
      items.emplace_back(aheadNumber(entry_, chunkSlot(place)), chunkAddress(indexURL_, index_.chunks[place]));
    }
    ahead_.ask(std::move(items));
  }

  Result<std::string> take(std::size_t place) override {
    const ChunkRecord& chunk = index_.chunks[place];
    BodySink sink(chunk.storedSize);
    if (Status fetched = fetchInto(client_, ahead_, aheadNumber(entry_, chunkSlot(place)),
                                   chunkAddress(indexURL_, chunk), sink, std::uint64_t{chunk.storedSize});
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
Result<ChunkIndex> fetchIndex(HttpClient& client, RequestsAhead& ahead, std::size_t entry,
                              const ChunkIndexRef& chunks) {
  if (chunks.size > largestChunkIndexBytes) return fail("the chunk index is larger than an index may be");
  const std::string url(chunks.URL);
  IndexSink sink(chunks.size);
  if (Status fetched = fetchInto(client, ahead, aheadNumber(entry, indexSlot), url, sink, chunks.size); !fetched) {
    return std::unexpected(fetched.error());
  }
  if (sink.body.size() != chunks.size) return fail("the chunk index is not the size its entry names");
  // Nothing of the index is read before it is known to be the one the entry names.
  if (!equalsIgnoringAsciiCase(toHex(sha256Of(sink.body)), chunks.SHA256)) {
    return fail("the chunk index is not the one its entry names");
  }
  return decodeChunkIndex(sink.body);
}

// A rebuild is worth its chunks unless fetching them, each a request of its own, costs at least
// half the file: the whole download does no worse then.
RebuildWorth cheaperRebuilt(const ChunkIndex& index) {
  return [fileSize = index.fileSize](std::uint64_t storedBytes, std::size_t chunks) {
    constexpr std::uint64_t requestCost = 4 * 1024;  // a request's head and its answer's, and its turn
    return 2 * (storedBytes + chunks * requestCost) <= fileSize;
  };
}

// Whether `path` leads to a file with something in it, that a rebuild may take chunks from.
bool holdsAFile(const std::string& path) {
  const auto status = fileStatusAt(path);
  return status && status->version.size > 0;
}

// Four: the writes of what they find are what a rebuild waits for, and more threads only contend
// for the file (as many as eight took the same time at twice the system's CPU).
unsigned cuttingThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

}  // namespace

bool rebuildsFromChunks(const FileEntryView& entry, const std::string& path) {
  return entry.Chunks && holdsAFile(path);
}

std::optional<Result<DownloadedFile>> rebuildFromChunks(HttpClient& client, RequestsAhead& ahead, std::size_t entry,
                                                        const ChunkIndexRef& chunks, const std::string& filePath,
                                                        std::string_view expectedDigest,
                                                        const std::vector<std::string>& leftovers) {
  if (!holdsAFile(filePath) && leftovers.empty()) return std::nullopt;
  const auto index = fetchIndex(client, ahead, entry, chunks);
  if (!index || index->fileSize == 0) return std::nullopt;

  // The replacement is begun before the files it is rebuilt from are opened: on Windows, a file
  // open for reading cannot be opened for replacing (a read shares no deletion). A file that
  // cannot be replaced is the whole download's to report, in its order of steps.
  auto begun = FileReplacement::begin(filePath);
  if (!begun) return std::nullopt;
  OpenFile& staged = begun->file;
  if (Status room = staged.reserve(index->fileSize); !room) return fail(sync_messages::writeFailed(room.error()));

  std::vector<OpenFile> opened;
  opened.reserve(1 + leftovers.size());
  if (auto old = OpenFile::openForReading(filePath)) opened.push_back(std::move(*old));
  for (const std::string& left : leftovers) {
    if (auto source = OpenFile::openForReading(left)) opened.push_back(std::move(*source));
  }
  std::vector<const OpenFile*> sources;
  sources.reserve(opened.size());
  for (const OpenFile& source : opened) sources.push_back(&source);
  ServerChunks server(client, ahead, entry, *index, chunks.URL);
  const auto rebuilt = rebuildFile(*index, sources, staged, server, cuttingThreads(), cheaperRebuilt(*index));
  opened.clear();  // read once, and no more needed: the leftovers among them may go
  if (!rebuilt) {
    if (rebuilt.error().inFile) return fail(sync_messages::writeFailed(rebuilt.error().error));
    return std::nullopt;
  }
  const std::optional<Rebuilt>& done = *rebuilt;
  if (!done || !equalsIgnoringAsciiCase(done->digest, expectedDigest)) return std::nullopt;
  const std::string& digest = done->digest;

  auto identity = staged.identity();
  if (Status closed = staged.close(); !closed) return fail(sync_messages::writeFailed(closed.error()));
  if (Status renamed = begun->replacement.commit(); !renamed) {
    return fail(sync_messages::writeFailed(renamed.error()));
  }
  return DownloadedFile{digest, identity ? std::optional(*identity) : std::nullopt, begun->replacement.replaced()};
}

}  // namespace zentaria
