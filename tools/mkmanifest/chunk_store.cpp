/*
 * Cuts a file into chunks stored under names taken from their content, writes an index that lists
 * them in file order, and later clears out what recent releases no longer name. Several threads
 * cut and store at once, sharing the chunk records, the claims and the spare compressors behind
 * locks. A caller publishes its files, passes the index names it got to recordRelease, and may
 * then prune. Pruning goes by the recorded releases alone, so an index published but not yet
 * recorded is removed with the chunks only it names.
 */
#include "chunk_store.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "chunks/chunk_codec.h"
#include "chunks/chunk_index.h"
#include "chunks/file_cutting.h"
#include "core/hand_over.h"
#include "core/hex.h"
#include "core/native_path.h"
#include "core/open_file.h"
#include "core/sha256.h"
#include "core/system_message.h"
#include "core/whole_file.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

// Goes through u8string so that the name is read as UTF-8 whatever the platform's narrow encoding
// is.
std::string pathIn(const ChunkStoreOptions& options, const std::string& relative) {
  return genericUtf8Path(options.folder / fs::path(std::u8string(relative.begin(), relative.end())));
}

// Writes `bytes` as the whole file at `path`; fails with "cannot write PATH: reason".
Status writeStoreFile(const std::string& path, std::string_view bytes) {
  if (Status written = writeWholeFile(path, bytes); !written) {
    return fail("cannot write " + path + ": " + written.error().message);
  }
  return {};
}

bool exists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(nativePath(path), error);
}

// What the cutting threads share: the chunks found (by where their piece begins), and the chunks
// claimed for writing, so that a chunk met twice is written once.
struct Found {
  // Keyed by offset, so equal chunks at two places have two records here but one entry in claimed.
  std::unordered_map<std::uint64_t, ChunkRecord> records;
  std::set<Sha256Digest> claimed;
  std::uint64_t newChunks = 0;
  std::uint64_t newBytes = 0;
};

// The chunk's record, written to the store unless the store holds it in either form.
Result<ChunkRecord> storeChunk(const ChunkStoreOptions& options, std::span<const std::uint8_t> bytes,
                               ChunkCompressor& compressor, HandOver<Found>& found) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ChunkRecord chunk;
  chunk.digest = sha256Of(text);
  chunk.size = static_cast<std::uint32_t>(bytes.size());
  chunk.storedSize = chunk.size;
  // The size on disk of this chunk in the given form, or nothing when it can't be had. It asks
  // with a copy of the record because the store path depends on the encoding.
  const auto held = [&](ChunkEncoding encoding) -> std::optional<std::uint64_t> {
    ChunkRecord as = chunk;
    as.encoding = encoding;
    std::error_code error;
    const auto size = fs::file_size(nativePath(pathIn(options, chunkStorePath(as))), error);
    return error ? std::nullopt : std::optional(size);
  };
  // A compressed copy is looked for first and its size on disk goes into the record, which spares
  // compressing the chunk again.
  if (const auto compressed = held(ChunkEncoding::Zstd)) {
    chunk.encoding = ChunkEncoding::Zstd;
    chunk.storedSize = static_cast<std::uint32_t>(*compressed);
    return chunk;
  }
  if (held(ChunkEncoding::Raw)) return chunk;
  // Without a frame the bytes are stored as they are, and storedSize stays equal to size.
  std::optional<std::string> frame = compressor.compress(text);
  if (frame) {
    chunk.encoding = ChunkEncoding::Zstd;
    chunk.storedSize = static_cast<std::uint32_t>(frame->size());
  }
  // The record is complete by now, as the thread that loses the claim returns it without writing.
  // The lock ends with this condition, so the file is written outside it.
  if (!found.lock()->claimed.insert(chunk.digest).second) return chunk;  // another thread writes it
  const std::string path = pathIn(options, chunkStorePath(chunk));
  std::error_code error;
  fs::create_directories(nativePath(path).parent_path(), error);
  if (Status written = writeStoreFile(path, frame ? std::string_view(*frame) : text); !written) {
    return std::unexpected(written.error());
  }
  // Counted only once the write has succeeded: a new chunk met at two offsets adds 1 to newChunks.
  auto counts = found.lock();
  ++counts->newChunks;
  counts->newBytes += chunk.storedSize;
  return chunk;
}

}  // namespace

Result<PublishedChunks> publishChunks(const ChunkStoreOptions& options, const fs::path& file, std::uint64_t size) {
  const std::string name = genericUtf8Path(file);
  auto opened = OpenFile::openForReading(name);
  if (!opened) return fail("cannot read " + name + ": " + opened.error().message);

  HandOver<Found> found;
  HandOver<std::vector<std::unique_ptr<ChunkCompressor>>> compressors;
  const auto visit = [&](const FilePiece& piece, std::span<const std::uint8_t> bytes, std::size_t) -> Status {
    // A compressor for each thread, taken for the piece and given back after.
    std::unique_ptr<ChunkCompressor> compressor;
    // The lock lasts to the end of this if, so the compressing itself runs without it.
    if (auto pool = compressors.lock(); !pool->empty()) {
      compressor = std::move(pool->back());
      pool->pop_back();
    }
    if (!compressor) compressor = std::make_unique<ChunkCompressor>(options.level);
    auto chunk = storeChunk(options, bytes, *compressor, found);
    compressors.lock()->push_back(std::move(compressor));
    if (!chunk) return std::unexpected(chunk.error());
    found.lock()->records.emplace(piece.offset, *chunk);
    return {};
  };
  // hardware_concurrency() may return 0, hence the floor of one thread.
  const auto pieces =
      cutFile(*opened, size, options.parameters, std::max(1u, std::thread::hardware_concurrency()), visit);
  if (!pieces) {
    // A failed store write comes back through the same result as a failed read; its prefix tells
    // them apart, so it isn't reworded as trouble with the source file.
    const std::string& why = pieces.error().message;
    return fail(why.starts_with("cannot write ") ? why : "cannot read " + name + ": " + why);
  }

  ChunkIndex index;
  index.parameters = options.parameters;
  index.fileSize = size;
  auto state = found.lock();
  // Threads finish in no fixed order, so the index follows the order of the pieces and looks each
  // record up by its offset.
  for (const FilePiece& piece : *pieces) index.chunks.push_back(state->records.at(piece.offset));
  const std::string text = encodeChunkIndex(index);
  PublishedChunks published;
  published.indexSHA256 = toHex(sha256Of(text));
  published.indexName = published.indexSHA256 + ".index";
  published.indexURL = options.url + "/" + published.indexName;
  published.indexSize = text.size();
  published.chunks = index.chunks.size();
  published.newChunks = state->newChunks;
  published.newBytes = state->newBytes;
  // The index goes in last, after the chunks it names. Its name is the hash of its text, so one
  // already there needs no rewriting.
  const std::string path = pathIn(options, published.indexName);
  if (!exists(path)) {
    if (Status written = writeStoreFile(path, text); !written) return std::unexpected(written.error());
  }
  return published;
}

Status recordRelease(const ChunkStoreOptions& options, const std::vector<std::string>& indexNames) {
  std::error_code error;
  const fs::path folder = options.folder / "releases";
  fs::create_directories(folder, error);
  // Named by the time, to the microsecond, and a count: later releases sort after.
  const auto now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
  std::string stamp = std::to_string(now.count());
  // Padded to 20 digits so that sorting as text is sorting by time: 1700000000000000 has 16 digits
  // and gets four zeros. The min keeps the unsigned subtraction from wrapping.
  stamp.insert(0, 20 - std::min<std::size_t>(20, stamp.size()), '0');
  std::string list;
  for (const std::string& indexName : indexNames) list.append(indexName).append("\n");
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = genericUtf8Path(folder / (stamp + "-" + std::to_string(attempt) + ".txt"));
    if (exists(path)) continue;
    return writeStoreFile(path, list);
  }
  return fail("cannot write " + genericUtf8Path(folder) + ": every name of this moment is taken");
}

Result<PrunedStore> pruneStore(const ChunkStoreOptions& options, std::size_t keep) {
  std::error_code error;
  const fs::path releases = options.folder / "releases";
  std::vector<fs::path> lists;
  for (fs::directory_iterator it(releases, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".txt") lists.push_back(it->path());
  }
  std::sort(lists.begin(), lists.end());
  // With 5 lists and keep 3, dropped is 2 and lists 2 to 4 are read; with 2 lists and keep 16 it
  // is 0.
  const std::size_t dropped = lists.size() - std::min(keep, lists.size());

  // Everything the kept releases name.
  std::set<std::string> kept;
  // Any list or index that can't be read or decoded ends the call here, before a single file is
  // removed.
  for (std::size_t i = dropped; i < lists.size(); ++i) {
    const auto list = readWholeFile(genericUtf8Path(lists[i]), 64 << 20);
    if (!list) return fail("cannot read " + genericUtf8Path(lists[i]) + ": " + list.error().message);
    for (std::size_t at = 0; at < list->size();) {
      // A last line without a newline ends at the text's size: in "a\nb" the names end at 1 and 3,
      // and at then becomes 4, which stops the loop.
      const std::size_t end = std::min(list->find('\n', at), list->size());
      const std::string indexName = list->substr(at, end - at);
      at = end + 1;
      // The set holds index names and chunk paths together; an index that several releases share
      // is decoded once.
      if (indexName.empty() || !kept.insert(indexName).second) continue;
      const std::string path = pathIn(options, indexName);
      const auto text = readWholeFile(path, 256 << 20);
      if (!text) return fail("cannot read " + path + ": " + text.error().message);
      const auto index = decodeChunkIndex(*text);
      if (!index) return fail("cannot read " + path + ": " + index.error().message);
      for (const ChunkRecord& chunk : index->chunks) kept.insert(chunkStorePath(chunk));
    }
  }

  PrunedStore pruned;
  const auto remove = [&](const fs::path& path) {
    std::error_code unsized;  // the size's own: the removal's outcome must not hide it
    const auto size = fs::file_size(path, unsized);
    std::error_code removal;
    if (fs::remove(path, removal)) {
      ++pruned.files;
      if (!unsized) pruned.bytes += size;
    }
  };
  for (fs::directory_iterator it(options.folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = genericUtf8Path(it->path().filename());
    // Only .index files here and the contents of folders with two-character lower-case hex names
    // are candidates, so releases/ is passed over.
    if (it->is_regular_file() && name.ends_with(".index") && !kept.contains(name)) {
      remove(it->path());
    } else if (it->is_directory() && name.size() == 2 && isLowerHex(name, 1)) {
      std::error_code inner;
      for (fs::directory_iterator chunk(it->path(), inner), last; !inner && chunk != last; chunk.increment(inner)) {
        // The folder's name is put back in front to give the form in which chunkStorePath entered
        // the chunk.
        if (!kept.contains(name + "/" + genericUtf8Path(chunk->path().filename()))) remove(chunk->path());
      }
    }
  }
  // The dropped lists go after the files, and count in the totals too.
  for (std::size_t i = 0; i < dropped; ++i) remove(lists[i]);
  return pruned;
}

}  // namespace zentaria
