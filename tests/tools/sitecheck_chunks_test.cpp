// The site check of a release whose entries name chunk indexes: every index and every distinct
// chunk fetched and checked as the launcher checks them, what is wrong reported in the report's
// one-line style, and the answers' Cache-Control warned of.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>

#include "chunked_release.h"
#include "core/hex.h"
#include "core/sha256.h"
#include "site_check.h"
#include "support/file_tree.h"
#include "support/http_server.h"
#include "support/run_and_wait.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

const std::string wholeInstead = ": launchers that sync by chunks download the whole file instead";

test::ProgramRun runSitecheck(const std::vector<std::string>& arguments) {
  return test::runCapturing(ZENTARIA_SITECHECK, arguments);
}

// Serves a release's folder at /game with the Cache-Control the test gives each kind of answer,
// and keeps the path of every request.
class ReleaseServer {
 public:
  explicit ReleaseServer(const test::ChunkedRelease& release) {
    http_.server().Get("/game/(.*)", [this, &release](const httplib::Request& request, httplib::Response& response) {
      const std::string relative = request.matches[1];
      const fs::path file = release.folder.path() / relative;
      std::error_code error;
      const std::lock_guard lock(mutex_);
      requests_.push_back(relative);
      if (relative.find("..") != std::string::npos || !fs::is_regular_file(file, error)) {
        response.status = 404;
        return;
      }
      const std::string& header = relative == "filelist.json"       ? manifest_
                                  : relative.starts_with("chunks/") ? store_
                                                                    : files_;
      if (!header.empty()) response.set_header("Cache-Control", header);
      response.set_content(test::readFile(file), "application/octet-stream");
    });
    http_.start();
  }

  std::string base() const { return http_.url("/game"); }

  void headers(const std::string& manifest, const std::string& store) {
    const std::lock_guard lock(mutex_);
    manifest_ = manifest;
    store_ = store;
  }

  std::vector<std::string> requests() {
    const std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // Before the server, whose threads use them until it is gone.
  std::mutex mutex_;
  std::string manifest_ = "no-cache";
  std::string store_ = "public, max-age=31536000, immutable";
  std::string files_;
  std::vector<std::string> requests_;
  test::HttpServer http_;
};

// A chunked release, made for and served by a server of its own.
struct Site {
  Site() : server(release) { EXPECT_EQ(release.publish(server.base()), 0); }

  std::string chunkURL(const ChunkRecord& chunk) const { return server.base() + "/chunks/" + chunkStorePath(chunk); }
  std::string indexURL(const std::string& path) const { return release.entry(path)["chunks"]["url"]; }

  test::ChunkedRelease release;
  ReleaseServer server;
};

// The release as made: every chunk fetched once, however many entries name it, and nothing to
// report.
TEST(SiteCheckChunks, AChunkedReleasePasses) {
  Site site;
  test::ChunkedRelease& release = site.release;
  ReleaseServer& server = site.server;
  std::set<std::string> distinct;
  for (const char* path : {"data/big.pak", "data/copy.pak", "data/text.dat"}) {
    for (const ChunkRecord& chunk : release.index(path).chunks) distinct.insert(chunkStorePath(chunk));
  }
  const test::ProgramRun run = runSitecheck({"--jobs", "3", server.base()});
  EXPECT_EQ(run.status, 0) << run.output;
  const auto lines = test::linesOf(run.output);
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [&](const std::string& line) {
                           return line.starts_with("chunks    " + std::to_string(distinct.size()) +
                                                   " in the indexes of 3 entries, ");
                         }),
            lines.end())
      << run.output;
  EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
  EXPECT_EQ(lines.back(), "The site is sound: every player's sync would succeed.");

  std::map<std::string, int> asked;
  for (const std::string& request : server.requests()) {
    if (request.starts_with("chunks/") && !request.ends_with(".index")) ++asked[request.substr(7)];
  }
  EXPECT_EQ(asked.size(), distinct.size());
  EXPECT_TRUE(std::all_of(asked.begin(), asked.end(), [](const auto& chunk) { return chunk.second == 1; }));
}

// A store or manifest that would cost players the chunks' savings: each fault reported at the
// first entry whose index names it, with nothing else wrong.
TEST(SiteCheckChunks, EveryFaultOfTheStoreIsReported) {
  // What each case does to the release, and the problem lines it makes (each a line's start).
  using Fault = std::function<std::vector<std::string>(Site&)>;
  const auto corrupt = [](const fs::path& file, const std::function<void(std::string&)>& change) {
    std::string bytes = test::readFile(file);
    change(bytes);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  const auto chunkOf = [](Site& t, const std::string& path, ChunkEncoding encoding, std::size_t nth) {
    std::size_t seen = 0;
    for (const ChunkRecord& chunk : t.release.index(path).chunks) {
      if (chunk.encoding == encoding && seen++ == nth) return chunk;
    }
    ADD_FAILURE() << path << " has too few such chunks";
    return ChunkRecord{};
  };
  const auto setChunks = [](Site& t, const std::string& path, const nlohmann::json& chunks) {
    nlohmann::json manifest = t.release.manifest();
    for (auto& entry : manifest["files"]) {
      if (entry["path"] == path) entry["chunks"] = chunks;
    }
    t.release.setManifest(manifest);
  };
  const struct {
    const char* name;
    const char* row;  // the summary's count of the problems' kind
    Fault fault;
  } cases[] = {
      {"a chunk missing, named by two entries", "  chunk       1",
       [&](Site& t) -> std::vector<std::string> {
         const ChunkRecord chunk = chunkOf(t, "data/big.pak", ChunkEncoding::Raw, 2);
         fs::remove(t.release.chunkFile(chunk));
         return {"#1 data/big.pak: chunk: the chunk " + t.chunkURL(chunk) +
                 " cannot be fetched (sunucu hatası: 404 Not Found)" + wholeInstead};
       }},
      {"a raw chunk with other bytes", "  chunk       1",
       [&](Site& t) -> std::vector<std::string> {
         const ChunkRecord chunk = chunkOf(t, "data/big.pak", ChunkEncoding::Raw, 0);
         corrupt(t.release.chunkFile(chunk), [](std::string& bytes) { bytes[bytes.size() / 2] ^= 1; });
         return {"#1 data/big.pak: chunk: the chunk " + t.chunkURL(chunk) + " holds other bytes than its name says" +
                 wholeInstead};
       }},
      {"a raw chunk longer than its record", "  chunk       1",
       [&](Site& t) -> std::vector<std::string> {
         const ChunkRecord chunk = chunkOf(t, "data/big.pak", ChunkEncoding::Raw, 1);
         corrupt(t.release.chunkFile(chunk), [](std::string& bytes) { bytes += "x"; });
         return {"#1 data/big.pak: chunk: the chunk " + t.chunkURL(chunk) + " is longer than the " +
                 std::to_string(chunk.storedSize) + " bytes its index names" + wholeInstead};
       }},
      {"a compressed chunk cut short", "  chunk       1",
       [&](Site& t) -> std::vector<std::string> {
         const ChunkRecord chunk = chunkOf(t, "data/text.dat", ChunkEncoding::Zstd, 1);
         corrupt(t.release.chunkFile(chunk), [](std::string& bytes) { bytes.pop_back(); });
         return {"#3 data/text.dat: chunk: the chunk " + t.chunkURL(chunk) + " came with " +
                 std::to_string(chunk.storedSize - 1) + " bytes, not the " + std::to_string(chunk.storedSize) +
                 " its index names" + wholeInstead};
       }},
      {"a compressed chunk that is no frame", "  chunk       1",
       [&](Site& t) -> std::vector<std::string> {
         const ChunkRecord chunk = chunkOf(t, "data/text.dat", ChunkEncoding::Zstd, 0);
         corrupt(t.release.chunkFile(chunk), [](std::string& bytes) { bytes.assign(bytes.size(), 'x'); });
         return {"#3 data/text.dat: chunk: the chunk " + t.chunkURL(chunk) + " does not decode" + wholeInstead};
       }},
      {"an index with other bytes", "  chunk-index 1",
       [&](Site& t) -> std::vector<std::string> {
         const fs::path file = t.release.indexFile("data/text.dat");
         corrupt(file, [](std::string& bytes) { bytes.back() ^= 1; });
         return {"#3 data/text.dat: chunk-index: the chunk index " + t.indexURL("data/text.dat") + " has the SHA-256 " +
                 test::digestOf(test::readFile(file)) + ", not the " +
                 t.release.entry("data/text.dat")["chunks"]["sha256"].get<std::string>() + " its entry names" +
                 wholeInstead};
       }},
      {"an entry naming an index larger than it is", "  chunk-index 1",
       [&](Site& t) -> std::vector<std::string> {
         nlohmann::json chunks = t.release.entry("data/text.dat")["chunks"];
         const std::uint64_t size = chunks["size"];
         chunks["size"] = size + 7;
         setChunks(t, "data/text.dat", chunks);
         return {"#3 data/text.dat: chunk-index: the chunk index " + t.indexURL("data/text.dat") + " is " +
                 std::to_string(size) + " bytes, not the " + std::to_string(size + 7) + " its entry names" +
                 wholeInstead};
       }},
      {"an entry naming an index smaller than it is", "  chunk-index 1",
       [&](Site& t) -> std::vector<std::string> {
         nlohmann::json chunks = t.release.entry("data/text.dat")["chunks"];
         const std::uint64_t size = chunks["size"];
         chunks["size"] = size - 1;
         setChunks(t, "data/text.dat", chunks);
         return {"#3 data/text.dat: chunk-index: the chunk index " + t.indexURL("data/text.dat") +
                 " is longer than the " + std::to_string(size - 1) + " bytes its entry names" + wholeInstead};
       }},
      {"an index missing, named by two entries", "  chunk-index 2",
       [&](Site& t) -> std::vector<std::string> {
         fs::remove(t.release.indexFile("data/big.pak"));
         const std::string missing = "chunk-index: the chunk index " + t.indexURL("data/big.pak") +
                                     " cannot be fetched (sunucu hatası: 404 Not Found)" + wholeInstead;
         return {"#1 data/big.pak: " + missing, "#2 data/copy.pak: " + missing};
       }},
      {"an index of another file", "  chunk-index 1",
       [&](Site& t) -> std::vector<std::string> {
         setChunks(t, "data/big.pak", t.release.entry("data/text.dat")["chunks"]);
         return {"#1 data/big.pak: chunk-index: the chunk index " + t.indexURL("data/text.dat") +
                 " is for a file of 500000 bytes, not the 1200000 served at the entry's url (an index of another "
                 "version)" +
                 wholeInstead};
       }},
      {"an index that is none", "  chunk-index 1",
       [&](Site& t) -> std::vector<std::string> {
         const std::string bogus = "ZTCHIDX2" + std::string(24, '\0');
         t.release.folder.write("chunks/bogus.index", bogus);
         setChunks(t, "data/big.pak",
                   {{"url", t.server.base() + "/chunks/bogus.index"}, {"sha256", test::digestOf(bogus)}, {"size", 32}});
         return {"#1 data/big.pak: chunk-index: the chunk index " + t.server.base() +
                 "/chunks/bogus.index cannot be used (the chunk index is not an index"};
       }},
      {"an index at an address the launcher cannot fetch", "  chunk-index 1",
       [&](Site& t) -> std::vector<std::string> {
         nlohmann::json chunks = t.release.entry("data/big.pak")["chunks"];
         chunks["url"] = "chunks/relative.index";
         setChunks(t, "data/big.pak", chunks);
         return {"#1 data/big.pak: chunk-index: \"chunks/relative.index\" is not an absolute http or https address" +
                 wholeInstead};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Site site;  // each case on a release of its own
    const std::vector<std::string> expected = c.fault(site);
    const test::ProgramRun run = runSitecheck({"--jobs", "2", site.server.base()});
    EXPECT_EQ(run.status, 1) << run.output;
    std::vector<std::string> problems;
    for (const std::string& line : test::linesOf(run.output)) {
      if (line.starts_with("#")) problems.push_back(line);
    }
    EXPECT_EQ(problems.size(), expected.size()) << run.output;
    for (std::size_t i = 0; i < std::min(expected.size(), problems.size()); ++i) {
      EXPECT_TRUE(problems[i].starts_with(expected[i])) << problems[i] << "\n" << expected[i];
    }
    EXPECT_NE(run.output.find(std::string("\n") + c.row + "\n"), std::string::npos) << c.row << "\n" << run.output;
  }
}

// What the answers say of caches: the store's files, named by their content, should be kept a day
// or more by every cache (one warning for the indexes, one for the chunks, naming the first
// answer); the manifest beside them must be asked for again, and the store's rule on it is named.
TEST(SiteCheckChunks, WarnsOfAnswersCachesCannotKeepOrKeepTooLong) {
  Site site;
  const std::string manifestURL = site.server.base() + "/filelist.json";
  const std::string firstIndex = site.indexURL("data/big.pak");
  const std::string firstChunk = site.chunkURL(site.release.index("data/big.pak").chunks[0]);
  std::set<std::string> distinct;
  for (const char* path : {"data/big.pak", "data/text.dat"}) {
    for (const ChunkRecord& chunk : site.release.index(path).chunks) distinct.insert(chunkStorePath(chunk));
  }
  const std::string chunks = std::to_string(distinct.size());
  const auto store = [&](const std::string& quoted) {
    return std::vector<std::string>{"3 of 3 chunk index answers do not let caches keep them for a day or more (" +
                                        firstIndex + " has " + quoted + "): ",
                                    chunks + " of " + chunks +
                                        " chunk answers do not let caches keep them for a day or more (" + firstChunk +
                                        " has " + quoted + "): "};
  };
  const auto keptManifest = [&](const std::string& quoted) {
    return std::vector<std::string>{manifestURL + " lets caches keep it without asking the site (" + quoted +
                                    "): players would be served this release's manifest long after the next one"};
  };
  const std::string immutable = "public, max-age=31536000, immutable";
  const struct {
    const char* name;
    std::string manifest;
    std::string store;
    std::vector<std::string> warnings;  // the start of each
  } cases[] = {
      {"as the publishing guide has it", "no-cache", immutable, {}},
      {"a day for shared caches, in any letter case", "No-Cache", "S-MaxAge=86400", {}},
      {"a day as a quoted number", "max-age=0", "max-age=\"86400\"", {}},
      {"nothing said of the store", "no-cache", "", store("none at all")},
      {"an hour", "no-cache", "public, max-age=3600", store("\"public, max-age=3600\"")},
      {"kept by the player's browser alone", "no-cache", "private, max-age=31536000",
       store("\"private, max-age=31536000\"")},
      {"asked for again each time", "no-cache", "no-cache, max-age=31536000", store("\"no-cache, max-age=31536000\"")},
      {"a lifetime that is no number", "no-cache", "max-age=forever", store("\"max-age=forever\"")},
      {"the store's rule on the manifest", immutable, immutable, keptManifest("\"" + immutable + "\"")},
      {"the manifest immutable alone", "immutable", immutable, keptManifest("\"immutable\"")},
      {"the manifest kept a day", "max-age=86400", immutable, keptManifest("\"max-age=86400\"")},
      {"the manifest kept ten minutes",
       "max-age=600",
       immutable,
       {manifestURL + " has no \"Cache-Control: no-cache\" (\"max-age=600\"): "}},
      {"the manifest revalidated whatever else it says", "no-cache, immutable", immutable, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.server.headers(c.manifest, c.store);
    const SiteReport report = checkSite({site.server.base(), 2, {}, {}, {}});
    EXPECT_TRUE(report.sound()) << report.problems[0].message;
    EXPECT_EQ(report.warnings.size(), c.warnings.size()) << testing::PrintToString(report.warnings);
    for (std::size_t i = 0; i < std::min(c.warnings.size(), report.warnings.size()); ++i) {
      EXPECT_TRUE(report.warnings[i].starts_with(c.warnings[i])) << report.warnings[i] << "\n" << c.warnings[i];
    }
  }
}

// A release without chunks is reported as it always was: no chunk row, count or key, and the
// manifest's long lifetime warned of in the words it always was.
TEST(SiteCheckChunks, AReleaseWithoutChunksReadsAsBefore) {
  test::ChunkedRelease release;
  ReleaseServer server(release);
  ASSERT_EQ(release.publish(server.base(), false), 0);
  server.headers("public, max-age=31536000, immutable", "");
  const test::ProgramRun text = runSitecheck({server.base()});
  EXPECT_EQ(text.status, 0) << text.output;
  EXPECT_EQ(text.output.find("chunk"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("\nwarning: " + server.base() +
                             "/filelist.json has no \"Cache-Control: no-cache\" (\"public, max-age=31536000, "
                             "immutable\"): a cache between the site and its players may keep the previous release's "
                             "for a while after each release\n"),
            std::string::npos)
      << text.output;

  const test::ProgramRun json = runSitecheck({"--json", server.base()});
  const auto report = nlohmann::ordered_json::parse(json.output.substr(0, json.output.rfind('}') + 1));
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"site", "entries", "bytes", "sound", "problems_by_kind", "problems",
                                            "warnings"}));
  std::vector<std::string> kinds;
  for (const auto& [key, value] : report["problems_by_kind"].items()) kinds.push_back(key);
  EXPECT_EQ(kinds, (std::vector<std::string>{"manifest", "path", "digest", "url", "duplicate", "case-clash", "status",
                                             "empty-body", "mismatch", "transport"}));
}

}  // namespace
}  // namespace zentaria
