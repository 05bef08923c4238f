/*
 * Turns a folder into the text of a manifest. buildManifest checks the base URL, walks the folder,
 * sorts the paths found, hashes the files on several threads, then builds one JSON entry for each
 * path. The file list and the digest list are tied together by index alone, so the order set by
 * the sort must hold from hashing to the last entry. Large files may also go to a chunk store,
 * whose release is recorded, and then pruned, after the last file is published. The first failure
 * ends the build and is returned instead of a manifest.
 */
#include "manifest_builder.h"

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "core/ascii.h"
#include "core/hex.h"
#include "core/native_path.h"
#include "core/system_message.h"
#include "core/worker_threads.h"
#include "glob_pattern.h"
#include "net/http_url.h"
#include "updater/file_digest.h"
#include "updater/game_path.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

bool excluded(const std::string& relative, const std::vector<std::string>& patterns) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return matchesGlob(pattern, relative); });
}

[[nodiscard]] Status checkBaseURL(const std::string& url) {
  // The launcher's own rule for the addresses the manifest will list below it, and a host written
  // where it belongs ("https:///game", which libcurl reads as the host "game", is a typing error).
  // A blank is the common slip (a folder name pasted as it is), and is named as such.
  if (const std::size_t blank = url.find_first_of(" \t"); blank != std::string::npos) {
    return fail("base URL \"" + url + "\" holds a blank (character " + std::to_string(blank + 1) +
                "), which no address may: write it as %20");
  }
  const std::size_t host = url.find("://");
  if (!parseHttpUrl(url) || host == std::string::npos || url.compare(host + 3, 1, "/") == 0) {
    return fail("base URL \"" + url + "\" is not an http or https address with a host");
  }
  return {};
}

// Every regular file under `folder`, by relative path, with the empty ones apart. Directory links
// are followed, but a link back to a folder on its own path is a loop and fails.
[[nodiscard]] Status listFiles(const ManifestOptions& options, std::vector<std::string>& files, BuiltManifest& built) {
  std::error_code error;
  // Links are resolved in these paths, so a folder reached through a link compares equal to the
  // same folder reached directly.
  std::vector<fs::path> ancestors{fs::canonical(options.folder, error)};  // canonical, by depth
  if (error) return fail("cannot read " + genericUtf8Path(options.folder) + ": " + errorText(error));
  fs::recursive_directory_iterator it(options.folder, fs::directory_options::follow_directory_symlink, error);
  // A failed increment ends the loop with the error set, which the check after the loop reports.
  for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
    const std::string relative = genericUtf8Path(it->path().lexically_relative(options.folder));
    const auto cannotRead = [&relative](const std::string& why) {
      return fail("cannot read " + relative + ": " + why);
    };
    const bool directory = it->is_directory(error);
    if (!error && directory) {
      // Drops what is left of branches already walked. For a/b/c the depth is 2, so three entries
      // stay: the root, a and b. Without this, two links to one folder from separate branches
      // would look like a loop.
      ancestors.resize(static_cast<std::size_t>(it.depth()) + 1);
      fs::path real = fs::canonical(it->path(), error);
      if (error) return cannotRead(errorText(error));
      if (const auto loop = std::find(ancestors.begin(), ancestors.end(), real); loop != ancestors.end()) {
        const fs::path target = loop->lexically_relative(ancestors.front());
        return cannotRead("a symbolic link loop: it leads back to " +
                          (target == "." ? genericUtf8Path(options.folder) : genericUtf8Path(target)));
      }
      ancestors.push_back(std::move(real));
      continue;
    }
    if (excluded(relative, options.excludes)) continue;
    if (error) return cannotRead(errorText(error));
    if (!it->is_regular_file(error)) return cannotRead(error ? errorText(error) : "not a regular file");
    const std::uintmax_t size = it->file_size(error);
    if (error) return cannotRead(errorText(error));
    // Tested before the name, so an empty file with a name the launcher refuses is skipped and
    // does not fail the build.
    if (size == 0) {
      built.skippedEmpty.push_back(relative);
      continue;
    }
    if (!checkGamePath(relative)) {
      return fail("cannot publish " + relative + ": a name Windows cannot hold, which the launcher refuses");
    }
    files.push_back(relative);
  }
  if (error) return fail("cannot read " + genericUtf8Path(options.folder) + ": " + errorText(error));
  return {};
}

// The digest of each file (or why it cannot be read), in the files' order. One reader per
// core takes the next file, so that a large tree is hashed as fast as the disk delivers it rather
// than as fast as one core hashes; this thread reads too, and alone reports progress.
std::vector<Result<std::string>> hashAll(const ManifestOptions& options, const std::vector<std::string>& files) {
  std::vector<Result<std::string>> digests(files.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  const auto hashNext = [&]() {
    // The atomic increment gives each index to one thread, so the threads write to different
    // elements of the presized vector and need no lock.
    const std::size_t i = next++;
    if (i >= files.size()) return false;
    const std::string& relative = files[i];
    digests[i] =
        computeFileHash(genericUtf8Path(options.folder / fs::path(std::u8string(relative.begin(), relative.end()))));
    ++done;
    return true;
  };
  // One fewer than the cores, as the calling thread hashes too. Where the core count is unknown
  // (0), this gives no workers and the caller does all the work.
  WorkerThreads readers(std::max(1u, std::thread::hardware_concurrency()) - 1, [&] {
    while (hashNext()) {
    }
  });
  std::size_t reported = 0;
  while (hashNext()) {
    // Reports when the count enters a new thousand since the last report: after 1003, 1998 is
    // silent and 2001 is reported.
    if (const std::size_t now = done; options.progress && now / 1000 > reported / 1000)
      options.progress(reported = now, files.size());
  }
  // The loop above ends once every index is taken, while other threads may still be hashing
  // theirs. The digests are complete only after this join.
  readers.join();
  if (options.progress && reported != files.size()) options.progress(files.size(), files.size());
  return digests;
}

}  // namespace

std::string percentEncodePath(std::string_view path) {
  std::string encoded;
  for (const char c : path) {
    // std::isalnum is undefined for negative values, which a plain char can hold for bytes above
    // 127.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      encoded.push_back(c);
    } else {
      encoded.append({'%', hexDigit(byte >> 4, true), hexDigit(byte, true)});
    }
  }
  return encoded;
}

Result<BuiltManifest> buildManifest(const ManifestOptions& options) {
  if (Status valid = checkBaseURL(options.baseURL); !valid) return std::unexpected(valid.error());

  BuiltManifest built;
  std::vector<std::string> files;
  if (Status listed = listFiles(options, files, built); !listed) return std::unexpected(listed.error());
  std::sort(files.begin(), files.end());
  std::sort(built.skippedEmpty.begin(), built.skippedEmpty.end());

  const std::vector<Result<std::string>> digests = hashAll(options, files);
  std::string base = options.baseURL;
  while (base.ends_with('/')) base.pop_back();
  nlohmann::json entries = nlohmann::json::array();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& relative = files[i];
    // Errors are looked at in path order, so the file named is the first unreadable one by path,
    // whichever thread failed first.
    if (!digests[i]) return fail("cannot read " + relative + ": " + digests[i].error().message);
    const std::string& digest = *digests[i];
    std::string url = base + "/" + percentEncodePath(relative);
    if (options.digestInURL) url.append("?v=").append(std::string_view(digest).substr(0, 16));
    nlohmann::json entry{{"name", relative}, {"path", relative}, {"url", std::move(url)}, {"sha256", digest}};
    if (options.chunks) {
      const fs::path path = options.folder / fs::path(std::u8string(relative.begin(), relative.end()));
      std::error_code error;
      const std::uintmax_t size = fs::file_size(path, error);
      if (error) return fail("cannot read " + relative + ": " + errorText(error));
      if (size >= options.chunksFrom) {
        auto published = publishChunks(*options.chunks, path, size);
        // Chunks stored for earlier files stay in the store when a later one fails, but no release
        // is recorded for them.
        if (!published) return std::unexpected(published.error());
        entry["chunks"] = {{"url", published->indexURL}, {"sha256", published->indexSHA256}, {"size", published->indexSize}};
        built.chunked.emplace_back(relative, std::move(*published));
      }
    }
    entries.push_back(std::move(entry));
  }
  if (options.chunks) {
    std::vector<std::string> indexNames;
    for (const auto& [relative, published] : built.chunked) indexNames.push_back(published.indexName);
    // Must come before pruning, so that this release counts among the newest. With keepReleases at
    // 1, pruning first would remove the chunks just written for it.
    if (Status recorded = recordRelease(*options.chunks, indexNames); !recorded) return std::unexpected(recorded.error());
    if (options.keepReleases > 0) {
      auto pruned = pruneStore(*options.chunks, options.keepReleases);
      if (!pruned) return std::unexpected(pruned.error());
      built.pruned = *pruned;
    }
  }
  built.json = nlohmann::json{{"files", entries}}.dump(1) + "\n";
  return built;
}

}  // namespace zentaria
