#include "manifest_builder.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/ascii.h"
#include "core/native_path.h"
#include "core/system_message.h"
#include "glob_pattern.h"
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
  if (!isAbsoluteHttpURL(url)) return fail("base URL \"" + url + "\" is not an http or https address with a host");
  return {};
}

// Every regular file under `folder`, by relative path, with the empty ones apart. Directory links
// are followed, but a link back to a folder on its own path is a loop and fails.
[[nodiscard]] Status listFiles(const ManifestOptions& options, std::vector<std::string>& files, BuiltManifest& built) {
  std::error_code error;
  std::vector<fs::path> ancestors{fs::canonical(options.folder, error)};  // canonical, by depth
  if (error) return fail("cannot read " + genericUtf8Path(options.folder) + ": " + errorText(error));
  fs::recursive_directory_iterator it(options.folder, fs::directory_options::follow_directory_symlink, error);
  for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
    const std::string relative = genericUtf8Path(it->path().lexically_relative(options.folder));
    const auto cannotRead = [&relative](const std::string& why) {
      return fail("cannot read " + relative + ": " + why);
    };
    const bool directory = it->is_directory(error);
    if (!error && directory) {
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

}  // namespace

bool isAbsoluteHttpURL(std::string_view url) {
  const std::string lower = lowerAscii(url.substr(0, 8));
  const std::size_t scheme = lower.starts_with("https://") ? 8 : lower.starts_with("http://") ? 7 : 0;
  return scheme != 0 && url.size() > scheme && url[scheme] != '/';
}

std::string percentEncodePath(std::string_view path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      encoded.push_back(c);
    } else {
      encoded.append({'%', hex[byte >> 4], hex[byte & 0x0F]});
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

  std::string base = options.baseURL;
  while (base.ends_with('/')) base.pop_back();
  nlohmann::json entries = nlohmann::json::array();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& relative = files[i];
    const std::string digest =
        computeFileHash(genericUtf8Path(options.folder / fs::path(std::u8string(relative.begin(), relative.end()))));
    if (digest.empty()) return fail("cannot read " + relative);
    entries.push_back({{"name", relative},
                       {"path", relative},
                       {"url", base + "/" + percentEncodePath(relative)},
                       {"sha256", digest}});
    if (options.progress && ((i + 1) % 1000 == 0 || i + 1 == files.size())) options.progress(i + 1, files.size());
  }
  built.json = nlohmann::json{{"files", entries}}.dump(1) + "\n";
  return built;
}

}  // namespace zentaria
