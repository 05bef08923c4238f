#include "site_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>
#include <thread>

#include "core/ascii.h"
#include "core/hex.h"
#include "core/worker_threads.h"
#include "manifest_builder.h"
#include "net/http_url.h"
#include "updater/game_path.h"
#include "updater/manifest.h"
#include "core/sha256.h"
#include "updater/signature_fetch.h"
#include "updater/sync_messages.h"

namespace zentaria {
namespace {

// The launcher's words for a sync that stops at an entry.
std::string syncStops(const FileEntryView& entry, const std::string& cause) {
  return sync_messages::entryFailed(entry.Name, cause);
}

std::string digestMismatch(const FileEntryView& entry) {
  return syncStops(entry, sync_messages::digestMismatch(entry.Path));
}

bool isHexDigit(char c) { return hexDigitValue(c) < 16; }

// Whether `digest` is 64 hex digits, in any letter case.
bool isSha256Text(std::string_view digest) {
  return digest.size() == 64 && std::all_of(digest.begin(), digest.end(), isHexDigit);
}

std::optional<SiteProblem> digestProblem(const FileEntryView& entry, std::size_t index) {
  const std::string_view digest = entry.SHA256;
  std::string why;
  if (digest.empty()) {
    why =
        "no digest: the file is never verified (a player without it counts as up to date and never gets it; "
        "one with it downloads it again on every sync)";
  } else if (!isSha256Text(digest)) {
    why = "not 64 hex digits: every sync downloads the file and stops with \"" + digestMismatch(entry) + "\"";
  } else if (digest != lowerAscii(digest)) {
    why =
        "upper-case hex: the launcher compares a local file's digest exactly, so every player downloads the file "
        "on every sync";
  } else {
    return std::nullopt;
  }
  return SiteProblem{ProblemKind::Digest, index, std::string(entry.Path), std::move(why)};
}

// Streams a 200 answer's body through SHA-256, keeping nothing but the digest and the byte count;
// refuses any other answer as a download does, before its body (a failure's page is not needed).
class DigestSink final : public ResponseSink {
 public:
  explicit DigestSink(SiteCheckProgress* progress) : progress_(progress) {}

  Status begin(const ResponseHead& head) override {
    if (head.status != 200) return fail(sync_messages::serverFailed(head.statusText));
    return {};
  }

  Status write(std::string_view bytes) override {
    digest_.update(bytes);
    size_ += bytes.size();
    if (progress_ != nullptr) progress_->bytes += bytes.size();
    return {};
  }

  std::uint64_t size() const { return size_; }
  std::string digest() { return digest_.hexDigest(); }

 private:
  SiteCheckProgress* progress_;
  Sha256 digest_;
  std::uint64_t size_ = 0;
};

struct Fetched {
  std::optional<SiteProblem> problem;
  std::uint64_t bytes = 0;
};

// What a player's download of `entry` would meet, as the launcher words it.
// Fetches the entry's file from `url` (its own address, or where a staging copy serves it).
Fetched fetchEntry(HttpClient& client, const FileEntryView& entry, const std::string& url, std::size_t index,
                   SiteCheckProgress* progress) {
  DigestSink sink(progress);
  const Transfer got = client.get(url, sink);
  const auto problem = [&](ProblemKind kind, std::string message) {
    return Fetched{SiteProblem{kind, index, std::string(entry.Path), std::move(message)}, sink.size()};
  };
  if (!got) {
    // The sink refuses only an answer that is not 200.
    const ProblemKind kind =
        got.error().stage == TransferStage::InSink ? ProblemKind::HttpStatus : ProblemKind::Transport;
    return problem(kind, syncStops(entry, sync_messages::transferFailed(got.error())));
  }
  if (sink.size() == 0) {
    return problem(ProblemKind::EmptyBody, syncStops(entry, std::string(sync_messages::nothingWritten)));
  }
  const std::string served = sink.digest();
  // A digest that is no SHA-256 text is reported as such; an upper-case one passes the
  // launcher's check after a download, which ignores letter case.
  if (isSha256Text(entry.SHA256) && !equalsIgnoringAsciiCase(served, entry.SHA256)) {
    return problem(ProblemKind::Mismatch, digestMismatch(entry) + " (the server sends " + served + ")");
  }
  return {std::nullopt, sink.size()};
}

// The manifest's body, kept whole (it is decoded once the body is complete).
class BodySink final : public ResponseSink {
 public:
  Status begin(const ResponseHead& response) override {
    head = response;
    return {};
  }
  Status write(std::string_view bytes) override {
    if (body.size() + bytes.size() > ManifestLimits{}.bytes) {
      return fail(sync_messages::manifestTooLarge(ManifestLimits{}.bytes, "bytes"));
    }
    body.append(bytes);
    return {};
  }

  ResponseHead head;
  std::string body;
};

SiteProblem manifestProblem(std::string message) { return {ProblemKind::Manifest, 0, {}, std::move(message)}; }

// Whether a Cache-Control value tells every cache to ask the site again before it serves a kept
// answer: no-cache, no-store or max-age=0 among its directives.
bool asksCachesToRevalidate(std::string_view cacheControl) {
  for (std::size_t start = 0; start <= cacheControl.size();) {
    const std::size_t comma = std::min(cacheControl.find(',', start), cacheControl.size());
    const std::string directive = lowerAscii(trim(cacheControl.substr(start, comma - start), " \t"));
    if (directive == "no-cache" || directive == "no-store" || directive == "max-age=0") return true;
    start = comma + 1;
  }
  return false;
}

// Whether an Age value shows an answer that a cache kept: a number of seconds above 0. A cache
// adds "Age: 0" to an answer it has just had from the site (asked again, as no-cache tells it),
// and a value that is no number is ignored, as caches ignore it.
bool showsAKeptAnswer(std::string_view age) {
  return !age.empty() && std::all_of(age.begin(), age.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         age.find_first_not_of('0') != std::string_view::npos;
}

// A manifest or signature that a cache may keep serves a new release's players the previous one's
// (a signature beside another manifest fails every sync; without keys, files replaced under the
// same address fail their digests), for as long as the cache keeps it. Only what shows a kept
// answer, or the cache's leave to keep one, is warned of.
void warnOfCaches(SiteReport& report, const std::string& url, const ResponseHead& answer) {
  if (showsAKeptAnswer(answer.age)) {
    report.warnings.push_back(url + " came from a cache (it carries an Age header): players may be served an older " +
                              "one than the site holds; see that the cache asks the site each time");
  } else if (!asksCachesToRevalidate(answer.cacheControl)) {
    report.warnings.push_back(
        url + " has no \"Cache-Control: no-cache\" (" +
        (answer.cacheControl.empty() ? std::string("none at all") : "\"" + answer.cacheControl + "\"") +
        "): a cache between the site and its players may keep the previous release's for a " +
        "while after each release");
  }
}

// An entry has at most one problem of each kind, so the order is total.
void sortProblems(std::vector<SiteProblem>& problems) {
  std::sort(problems.begin(), problems.end(), [](const SiteProblem& a, const SiteProblem& b) {
    return a.entry != b.entry ? a.entry < b.entry : a.kind < b.kind;
  });
}

}  // namespace

std::string_view problemKindName(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::Manifest: return "manifest";
    case ProblemKind::Path: return "path";
    case ProblemKind::Digest: return "digest";
    case ProblemKind::Url: return "url";
    case ProblemKind::Duplicate: return "duplicate";
    case ProblemKind::CaseClash: return "case-clash";
    case ProblemKind::HttpStatus: return "status";
    case ProblemKind::EmptyBody: return "empty-body";
    case ProblemKind::Mismatch: return "mismatch";
    case ProblemKind::Transport: return "transport";
  }
  return "?";
}

std::vector<SiteProblem> entryProblems(const PackedFileList& list) {
  std::vector<SiteProblem> problems;
  std::map<std::string, std::size_t> byPath;    // normalised path -> first entry
  std::map<std::string, std::size_t> byFolded;  // the same in lower case -> first entry
  for (std::size_t i = 0; i < list.size(); ++i) {
    const FileEntryView entry = list[i];
    const auto add = [&](ProblemKind kind, std::string message) {
      problems.push_back({kind, i, std::string(entry.Path), std::move(message)});
    };
    const auto earlier = [&](std::size_t first) {
      return "entry " + std::to_string(first) + " (" + std::string(list[first].Path) + ")";
    };

    const auto path = checkGamePath(entry.Path);
    if (!path) {
      add(ProblemKind::Path, syncStops(entry, path.error().message) + " (" + gamePathRefusal(entry.Path) + ")");
    }
    if (auto digest = digestProblem(entry, i)) problems.push_back(std::move(*digest));
    if (!parseHttpUrl(std::string(entry.URL))) {
      add(ProblemKind::Url, "\"" + std::string(entry.URL) +
                                "\" is not an absolute http or https address, which the launcher does " +
                                "not resolve against the base address: every sync stops at this entry");
    }
    if (!path) continue;
    if (const auto [at, first] = byPath.try_emplace(*path, i); !first) {
      add(ProblemKind::Duplicate, "the same file as " + earlier(at->second) +
                                      ": every sync writes it twice, and where the digests differ, downloads it again");
    } else if (const auto [folded, firstFolded] = byFolded.try_emplace(lowerAscii(*path), i); !firstFolded) {
      add(ProblemKind::CaseClash, "differs from " + earlier(folded->second) +
                                      " only in letter case: one file on Windows, which every sync overwrites");
    }
  }
  return problems;
}

SiteReport checkSite(const SiteCheckOptions& options, SiteCheckProgress* progress) {
  SiteReport report;
  PackedFileList list;
  {
    HttpClient client(options.http);
    BodySink sink;
    const std::string url = manifestURLOf(options.fetchFrom.empty() ? options.baseURL : options.fetchFrom);
    std::optional<ManifestSignature> signature;
    if (!options.trust.keys.empty()) {
      const auto now = std::chrono::system_clock::now();
      ResponseHead answer;
      auto checked = fetchManifestSignature(client, url, manifestURLOf(options.baseURL), options.trust, now, &answer);
      if (answer.status == 200) warnOfCaches(report, url + ".sig", answer);
      if (!checked) {
        report.problems.push_back(manifestProblem(checked.error().message));
      } else {
        report.signatureExpires = checked->expiresText;
        if (checked->expires - now < signatureWarningTime) {
          report.warnings.push_back("the signature expires at " + checked->expiresText +
                                    ", in less than 7 days: sign the manifest again before then, or every sync fails");
        }
        signature = std::move(*checked);
      }
    }
    if (const Transfer got = client.get(url, sink); !got) {
      report.problems.push_back(manifestProblem(sync_messages::manifestFailed(got.error())));
      return report;
    }
    if (sink.head.status == 200) warnOfCaches(report, url, sink.head);
    if (signature) {
      if (Status same = checkSignedManifest(*signature, sink.body.size(), toHex(sha256Of(sink.body))); !same) {
        report.problems.push_back(manifestProblem(same.error().message));
      }
    }
    auto decoded = decodeManifest(sink.body);
    if (!decoded) {
      report.problems.push_back(manifestProblem(decoded.error().message));
      return report;
    }
    if (sink.head.status != 200) {
      report.problems.push_back(manifestProblem(sync_messages::manifestStatusFailed(sink.head.statusText)));
      return report;
    }
    list = std::move(*decoded);
    if (signature) {
      if (Status digested = checkEveryEntryHasDigest(list); !digested) {
        report.problems.push_back(manifestProblem(digested.error().message));
      }
    }
  }
  if (list.empty()) {
    report.problems.push_back(
        manifestProblem("lists no file (no \"files\" array, or an empty one): every sync succeeds without checking "
                        "anything"));
  }
  report.entries = list.size();
  if (progress != nullptr) progress->entries = report.entries;

  std::vector<SiteProblem> found = entryProblems(list);
  // Checked before it is live: what the manifest names under the live base is fetched from the
  // staging one, and an entry that names the staging site itself would send every player there.
  const std::string live = options.baseURL + "/";
  const std::string staging = options.fetchFrom.empty() ? std::string() : options.fetchFrom + "/";
  const auto fetchedURL = [&](const FileEntryView& entry) {
    if (staging.empty() || !entry.URL.starts_with(live)) return std::string(entry.URL);
    return staging + std::string(entry.URL.substr(live.size()));
  };
  if (!staging.empty()) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const FileEntryView entry = list[i];
      if (!entry.URL.starts_with(staging)) continue;
      found.push_back({ProblemKind::Url, i, std::string(entry.Path),
                       "\"" + std::string(entry.URL) + "\" is on the staging site " + options.fetchFrom +
                           ": once the manifest is live, every player would fetch it from there; make the " +
                           "manifest for " + options.baseURL});
    }
    sortProblems(found);
  }
  if (progress != nullptr) progress->problems = found.size() + report.problems.size();

  // Each job takes the next entry to fetch, over its own connection; each result has its own slot.
  std::vector<Fetched> fetched(list.size());
  std::atomic<std::size_t> next{0};
  const auto job = [&] {
    HttpClient client(options.http);
    for (std::size_t i; (i = next++) < list.size();) {
      // An address the launcher cannot fetch is reported as such, not fetched.
      if (const FileEntryView entry = list[i]; parseHttpUrl(std::string(entry.URL))) {
        fetched[i] = fetchEntry(client, entry, fetchedURL(entry), i, progress);
      }
      if (progress != nullptr) {
        if (fetched[i].problem) ++progress->problems;
        ++progress->done;
      }
    }
  };
  {
    // With no thread to spare, the jobs started so far, or this thread, fetch the rest.
    const WorkerThreads jobs(std::max(1u, options.jobs), job);
    if (jobs.empty()) job();
  }

  for (Fetched& result : fetched) {
    report.bytes += result.bytes;
    if (result.problem) found.push_back(std::move(*result.problem));
  }
  sortProblems(found);
  report.problems.insert(report.problems.end(), std::make_move_iterator(found.begin()),
                         std::make_move_iterator(found.end()));
  return report;
}

}  // namespace zentaria
