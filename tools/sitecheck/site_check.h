#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_client.h"
#include "updater/file_list.h"
#include "updater/manifest_trust.h"

namespace zentaria {

// What is wrong with a published site, each kind once in this order in a report.
enum class ProblemKind {
  Manifest,    // filelist.json cannot be fetched or decoded: every sync fails at once
  Path,        // a path the launcher refuses, or that Windows cannot hold
  Digest,      // "sha256" is not 64 lower-case hex digits
  Url,         // "url" is not an absolute http or https address
  Duplicate,   // a second entry for a path already listed
  CaseClash,   // a path that differs from another only in letter case: one file on Windows
  HttpStatus,  // the file's URL answers other than 200
  EmptyBody,   // the file's URL answers 200 with no byte
  Mismatch,    // the bytes served do not have the listed digest
  Transport,   // the file cannot be fetched at all
  // Of an entry that names a chunk index: the launchers that sync by chunks fall back to the
  // whole file, so the sync succeeds, but a player with an older copy downloads all of it.
  ChunkIndex,  // the index cannot be fetched, is not the one the entry names, or cannot be used
  Chunk,       // a chunk an index names is missing from the store, or holds other bytes
};

inline constexpr std::size_t problemKindCount = 12;

// Whether `kind` is one of a chunk store's, which a report of a manifest that names no chunk
// index leaves out of its counts.
inline bool isChunkKind(ProblemKind kind) { return kind == ProblemKind::ChunkIndex || kind == ProblemKind::Chunk; }

// The report's one word for a kind ("case-clash"), also its key in JSON.
std::string_view problemKindName(ProblemKind kind);

struct SiteProblem {
  ProblemKind kind;
  std::size_t entry = 0;  // index in the manifest's "files"; 0 for the manifest itself
  std::string path;       // the entry's "path" as listed; empty for the manifest
  // What is wrong, in the launcher's own words when the launcher fails on it ("indirme hatası
  // (data/x.pak): sunucu hatası: 404 Not Found"), else what it does to players.
  std::string message;
};

// The problems that the manifest's text alone shows, by entry, each entry's problems in the order
// of ProblemKind. Pure.
std::vector<SiteProblem> entryProblems(const PackedFileList& list);

// Counters that checkSite updates while it runs, safe to read from any thread (for progress).
struct SiteCheckProgress {
  std::atomic<std::size_t> entries{0};  // listed entries
  std::atomic<std::size_t> done{0};     // entries fetched (or found unfetchable)
  std::atomic<std::uint64_t> bytes{0};  // bytes of files received (200 answers), decoded
  std::atomic<std::size_t> problems{0};
  std::atomic<std::size_t> chunks{0};      // distinct chunks the chunk indexes name, once they are known
  std::atomic<std::size_t> chunksDone{0};  // of those, fetched (or found unfetchable)
};

struct SiteCheckOptions {
  std::string baseURL;     // the manifest is BASE_URL/filelist.json, as the launcher asks for it
  unsigned jobs = 4;       // files fetched at once, each job over a connection of its own
  HttpClientOptions http;  // the launcher's defaults unless a test needs its own trust file
  // The publisher keys of the launchers that players run: with any, the manifest's signature is
  // checked as those launchers check it.
  ManifestTrust trust;
  // Where the site is served before it goes live (a staging copy of it): the manifest, its
  // signature and every file the manifest names under baseURL are fetched from there, and checked
  // as players' launchers, whose BaseURL is baseURL, will meet them once the site is copied live.
  // Empty: baseURL itself.
  std::string fetchFrom;
};

// How soon an expiry is worth a warning.
inline constexpr std::chrono::days signatureWarningTime{7};

struct SiteReport {
  std::size_t entries = 0;
  std::uint64_t bytes = 0;            // bytes of files received (200 answers), decoded
  std::vector<SiteProblem> problems;  // by entry, then kind
  std::string signatureExpires;       // when the signature checked expires; empty when none was
  std::vector<std::string> warnings;  // what is sound now but will not stay so
  // Of the entries that name a chunk index (none in a manifest without chunks): how many do, the
  // sound indexes' distinct chunks, and the chunks' stored bytes received.
  std::size_t chunkedEntries = 0;
  std::size_t chunks = 0;
  std::uint64_t chunkBytes = 0;

  bool sound() const { return problems.empty(); }
};

// Fetches and decodes the manifest as the launcher does (its HTTP client with its default rules,
// its decoder), checks every entry's text, then fetches every listed file over `jobs`
// connections, hashing each body as it arrives without keeping it, and reports every problem
// found instead of stopping at the first. An entry whose URL the launcher cannot fetch is not
// fetched. Where entries name chunk indexes, the indexes and every distinct chunk they name are
// fetched and checked too, over the same number of connections (see checkChunks), and the
// answers' Cache-Control warned of: a chunk or index that caches may not keep for a day, and a
// manifest that caches may keep without asking the site. With keys in the options, the
// manifest's signature is fetched first and checked as those launchers check it: a signature
// that does not hold is a problem of the manifest, and one that expires within
// signatureWarningTime a warning. `progress`, when given, is kept up to date.
// Blocks until done; safe from any thread.
SiteReport checkSite(const SiteCheckOptions& options, SiteCheckProgress* progress = nullptr);

}  // namespace zentaria
