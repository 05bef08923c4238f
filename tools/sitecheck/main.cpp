// zentaria-sitecheck: checks a published site as players' launchers will meet it, and lists every
// problem before a player finds the first.
//   zentaria-sitecheck [--jobs N] [--json] [--keys KEY[,KEY...]] [--from STAGING_URL] BASE_URL
// Fetches BASE_URL/filelist.json with the launcher's own client and decoder, checks every entry,
// fetches every listed file (N at once, 4 by default) and hashes it without writing it anywhere.
// With --keys (the launcher's publisher keys, each as its build setting takes it or a PEM file of
// the key, public or private) the manifest's signature is checked too, its expiry reported and
// one within 7 days warned of. Where entries name chunk indexes, each index and every distinct
// chunk the indexes name is fetched (over the same N connections) and checked as the launcher
// checks it, and answers that caches may not keep (a chunk's, an index's) or may keep too long
// (the manifest's) are warned of.
// With --from, the site is checked before it goes live: BASE_URL is the live address the manifest
// was made (and signed) for, and everything is fetched from STAGING_URL, where the same folder is
// served until it is copied live.
// Progress goes to standard error; the report (text, or JSON with --json) to standard output.
// Exits 0 when the site is sound, 1 when it has problems, 2 on a usage error.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/display_text.h"
#include "core/hand_over.h"
#include "core/standard_output.h"
#include "manifest_signer.h"
#include "net/http_client.h"
#include "site_check.h"
#include "site_report.h"
#include "whole_number.h"

namespace {

using Clock = std::chrono::steady_clock;

int usage() {
  std::fprintf(stderr,
               "usage: zentaria-sitecheck [--jobs N] [--json] [--keys KEY[,KEY...]] [--from STAGING_URL] BASE_URL\n");
  return 2;
}

// Prints the check's progress on standard error about once a second while it runs, and once at
// its end: one line rewritten in place on a terminal, a line each time otherwise.
class ProgressLine {
 public:
  explicit ProgressLine(const zentaria::SiteCheckProgress& progress)
      : progress_(progress), terminal_(zentaria::standardErrorIsTerminal()), thread_([this] { run(); }) {}

  ~ProgressLine() {
    ended_.stop();
    thread_.join();
    print();
    if (terminal_) std::fputc('\n', stderr);
  }

  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  void run() {
    auto ended = ended_.lock();
    for (;;) {
      ended.waitUntil(Clock::now() + std::chrono::seconds(1), [](const Nothing&) { return false; });
      if (ended.stopped()) return;
      print();
    }
  }

  void print() const {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const std::uint64_t bytes = progress_.bytes;
    const std::string rate = zentaria::byteSize(seconds > 0 ? static_cast<std::uint64_t>(bytes / seconds) : 0);
    const std::size_t chunks = progress_.chunks;
    const std::string ofChunks =
        chunks == 0 ? std::string()
                    : ", " + std::to_string(progress_.chunksDone.load()) + " of " + std::to_string(chunks) + " chunks";
    std::fprintf(stderr, "%schecked %zu of %zu entries%s, %s, %s/s, %zu problems so far%s", terminal_ ? "\r" : "",
                 progress_.done.load(), progress_.entries.load(), ofChunks.c_str(), zentaria::byteSize(bytes).c_str(),
                 rate.c_str(), progress_.problems.load(), terminal_ ? "\x1b[K" : "\n");
    std::fflush(stderr);
  }

  const zentaria::SiteCheckProgress& progress_;
  const bool terminal_;
  const Clock::time_point start_ = Clock::now();
  struct Nothing {};
  zentaria::HandOver<Nothing> ended_;  // stopped at the end, which ends the wait for a tick early
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  zentaria::SiteCheckOptions options;
  bool json = false;
  std::string baseURL;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--jobs" && i + 1 < argc) {
      if (!zentaria::parseWholeNumber(argv[++i], options.jobs) || options.jobs < 1 || options.jobs > 64) return usage();
    } else if (arg == "--keys" && i + 1 < argc) {
      // Each as the launcher's build setting ZENTARIA_PUBLISHER_KEYS takes it, or a PEM file.
      const std::string_view keys = argv[++i];
      for (std::size_t start = 0; start <= keys.size();) {
        const std::size_t comma = std::min(keys.find(',', start), keys.size());
        const std::string item(keys.substr(start, comma - start));
        auto key = zentaria::publicKeyFromBase64(item);
        if (!key) {
          const auto fromFile = zentaria::publicKeyFromPemFile(item);
          if (!fromFile) {
            std::fprintf(stderr,
                         "zentaria-sitecheck: --keys takes the keys the launcher was built with, commas between "
                         "them, each the base64 of its public point (zentaria-mkmanifest --public-key KEY.pem "
                         "prints it) or a PEM file of the key, public or private: %s\n",
                         zentaria::displayText(fromFile.error().message).c_str());
            return 2;
          }
          key = *fromFile;
        }
        options.trust.keys.push_back(*key);
        start = comma + 1;
      }
    } else if (arg == "--from" && i + 1 < argc) {
      options.fetchFrom = argv[++i];
    } else if (arg.starts_with("--") || !baseURL.empty()) {
      return usage();
    } else {
      baseURL = arg;
    }
  }
  if (baseURL.empty()) return usage();
  options.baseURL = baseURL;  // as launcher.ini gives it: the manifest is asked for exactly there

  zentaria::initialiseHttp();  // before any thread starts: it changes the environment for a moment

  zentaria::SiteCheckProgress progress;
  zentaria::SiteReport report;
  {
    const ProgressLine line(progress);
    report = zentaria::checkSite(options, &progress);
  }
  const std::string text = json ? zentaria::jsonReport(report, baseURL) : zentaria::textReport(report, baseURL);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 && report.sound() ? 0 : 1;
}
