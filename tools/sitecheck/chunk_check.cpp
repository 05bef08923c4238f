#include "chunk_check.h"

#include <algorithm>
#include <map>

#include "cache_rules.h"
#include "chunks/chunk_codec.h"
#include "chunks/chunk_index.h"
#include "core/ascii.h"
#include "core/hex.h"
#include "core/sha256.h"
#include "fetch_jobs.h"
#include "net/http_url.h"
#include "site_report.h"
#include "updater/chunked_download.h"
#include "updater/sync_messages.h"

namespace zentaria {
namespace {

// What a broken index or chunk costs players: the launcher drops the chunks and fetches the file
// by its url, so the sync still succeeds, at the price the chunks were to save.
constexpr std::string_view wholeInstead = ": launchers that sync by chunks download the whole file instead";

// Keeps a 200 answer's body, up to `limit` bytes; refuses any other answer before its body, and a
// body longer than the limit as soon as it is.
class KeptBody final : public ResponseSink {
 public:
  explicit KeptBody(std::uint64_t limit) : limit_(limit) {}

  Status begin(const ResponseHead& response) override {
    head = response;
    if (!deliversFile(response)) return fail(sync_messages::serverFailed(response.statusText));
    return {};
  }

  Status write(std::string_view bytes) override {
    if (bytes.size() > limit_ - body.size()) {
      longer = true;
      return fail("longer than named");
    }
    body.append(bytes);
    return {};
  }

  ResponseHead head;
  std::string body;
  bool longer = false;

 private:
  std::uint64_t limit_;
};

// An index's fetch and check, for one entry.
struct IndexResult {
  std::string problem;  // empty: sound; what it costs players is added in its report
  std::optional<ChunkIndex> index;
  std::optional<std::string> cacheControl;  // of a 200 answer
};

IndexResult fetchIndex(HttpClient& client, const ChunkedEntry& entry) {
  IndexResult result;
  const std::string& url = entry.fetchURL;
  const std::string named = "the chunk index " + url;
  if (!parseHttpUrl(url)) {
    result.problem = "\"" + entry.indexURL + "\" is not an absolute http or https address";
    return result;
  }
  if (entry.size > largestChunkIndexBytes) {
    result.problem = named + " is listed as " + std::to_string(entry.size) + " bytes, more than the " +
                     byteSize(largestChunkIndexBytes) + " a launcher takes";
    return result;
  }
  KeptBody sink(entry.size);
  const Transfer got = client.get(url, sink);
  if (sink.head.status == 200) result.cacheControl = sink.head.cacheControl;
  if (sink.longer) {
    result.problem = named + " is longer than the " + std::to_string(entry.size) + " bytes its entry names";
    return result;
  }
  if (!got) {
    result.problem = named + " cannot be fetched (" + got.error().message + ")";
    return result;
  }
  if (sink.body.size() != entry.size) {
    result.problem = named + " is " + std::to_string(sink.body.size()) + " bytes, not the " +
                     std::to_string(entry.size) + " its entry names";
    return result;
  }
  if (const std::string served = toHex(sha256Of(sink.body)); !equalsIgnoringAsciiCase(served, entry.sha256)) {
    result.problem = named + " has the SHA-256 " + served + ", not the " + entry.sha256 + " its entry names";
    return result;
  }
  auto index = decodeChunkIndex(sink.body);
  if (!index) {
    result.problem = named + " cannot be used (" + index.error().message + ")";
    return result;
  }
  if (entry.fileSize && index->fileSize != *entry.fileSize) {
    result.problem = named + " is for a file of " + std::to_string(index->fileSize) + " bytes, not the " +
                     std::to_string(*entry.fileSize) + " served at the entry's url (an index of another version)";
    return result;
  }
  result.index = std::move(*index);
  return result;
}

// A chunk to fetch, as the first index that names it (at entries[first]) gives it.
struct ChunkItem {
  std::string url;
  ChunkRecord record;
  std::size_t first = 0;
};

struct ChunkResult {
  std::string problem;  // empty: sound; what it costs players is added in its report
  std::uint64_t stored = 0;
  std::optional<std::string> cacheControl;  // of a 200 answer
};

ChunkResult fetchChunk(HttpClient& client, ChunkDecoder& decoder, const ChunkItem& item) {
  ChunkResult result;
  const std::string named = "the chunk " + item.url;
  KeptBody sink(item.record.storedSize);
  const Transfer got = client.get(item.url, sink);
  if (sink.head.status == 200) result.cacheControl = sink.head.cacheControl;
  result.stored = sink.body.size();
  if (sink.longer) {
    result.problem = named + " is longer than the " + std::to_string(item.record.storedSize) + " bytes its index names";
  } else if (!got) {
    result.problem = named + " cannot be fetched (" + got.error().message + ")";
  } else if (auto decoded = decoder.decode(item.record, sink.body); !decoded) {
    // The decoder names the chunk by its digest; the report names it by its address.
    result.problem = decoded.error().message;
    const std::string byDigest = "the chunk " + toHex(item.record.digest) + " ";
    if (result.problem.starts_with(byDigest)) result.problem = named + " " + result.problem.substr(byDigest.size());
  }
  return result;
}

// One warning for the answers of one kind that a cache may not keep for long, naming the first.
void warnOfShortCaching(std::vector<std::string>& warnings, std::string_view what,
                        const std::vector<std::pair<std::string, std::string>>& answers) {
  std::size_t short_ = 0;
  const std::pair<std::string, std::string>* first = nullptr;
  for (const auto& answer : answers) {
    if (letsCachesKeep(answer.second, storeCacheSeconds)) continue;
    if (short_++ == 0) first = &answer;
  }
  if (first == nullptr) return;
  warnings.push_back(std::to_string(short_) + " of " + std::to_string(answers.size()) + " " + std::string(what) +
                     " answers do not let caches keep them for a day or more (" + first->first + " has " +
                     quotedCacheControl(first->second) +
                     "): every name in the chunk store is its content's, so send \"Cache-Control: public, "
                     "max-age=31536000, immutable\" with them, and a cache in front of the site serves each from "
                     "its copy instead of asking the site again");
}

}  // namespace

ChunkCheck checkChunks(const SiteCheckOptions& options, const std::vector<ChunkedEntry>& entries,
                       SiteCheckProgress* progress) {
  ChunkCheck check;
  std::vector<IndexResult> indexes(entries.size());
  fetchAll(options.http, options.jobs, entries.size(), [&]() -> FetchJob {
    return [&](HttpClient& client, std::size_t i) {
      indexes[i] = fetchIndex(client, entries[i]);
      if (progress != nullptr && !indexes[i].problem.empty()) ++progress->problems;
    };
  });

  // Each distinct chunk once, in the order the entries' indexes first name them.
  std::vector<ChunkItem> items;
  std::map<std::string, std::size_t> seen;  // a chunk's address and record -> its item
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::optional<ChunkIndex>& index = indexes[i].index;
    if (!index) continue;
    ++check.indexes;
    for (const ChunkRecord& record : index->chunks) {
      std::string url = chunkAddress(entries[i].fetchURL, record);
      std::string key = url + " " + std::to_string(record.size) + " " + std::to_string(record.storedSize);
      if (seen.try_emplace(std::move(key), items.size()).second) items.push_back({std::move(url), record, i});
    }
  }
  check.chunks = items.size();
  if (progress != nullptr) progress->chunks = items.size();

  std::vector<ChunkResult> chunks(items.size());
  fetchAll(options.http, options.jobs, items.size(), [&]() -> FetchJob {
    auto decoder = std::make_shared<ChunkDecoder>();
    return [&, decoder](HttpClient& client, std::size_t i) {
      chunks[i] = fetchChunk(client, *decoder, items[i]);
      if (progress != nullptr) {
        if (!chunks[i].problem.empty()) ++progress->problems;
        ++progress->chunksDone;
      }
    };
  });

  // Every problem of an index or a chunk costs the same, which its report says.
  const auto problem = [&](ProblemKind kind, std::size_t at, const std::string& message) {
    check.problems.push_back({kind, entries[at].entry, entries[at].path, message + std::string(wholeInstead)});
  };
  std::vector<std::pair<std::string, std::string>> indexAnswers;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!indexes[i].problem.empty()) problem(ProblemKind::ChunkIndex, i, indexes[i].problem);
    if (const auto& answered = indexes[i].cacheControl) indexAnswers.emplace_back(entries[i].fetchURL, *answered);
  }
  std::vector<std::pair<std::string, std::string>> chunkAnswers;
  for (std::size_t i = 0; i < items.size(); ++i) {
    check.storedBytes += chunks[i].stored;
    if (!chunks[i].problem.empty()) problem(ProblemKind::Chunk, items[i].first, chunks[i].problem);
    if (const auto& answered = chunks[i].cacheControl) chunkAnswers.emplace_back(items[i].url, *answered);
  }
  warnOfShortCaching(check.warnings, "chunk index", indexAnswers);
  warnOfShortCaching(check.warnings, "chunk", chunkAnswers);
  return check;
}

}  // namespace zentaria
