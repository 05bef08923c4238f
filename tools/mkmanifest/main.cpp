// zentaria-mkmanifest: writes the filelist.json the launcher syncs from, for a published folder.
//   zentaria-mkmanifest [--exclude PATTERN]... [--output FILE] FOLDER BASE_URL
// The manifest goes to FOLDER/filelist.json unless --output names another file; it is written to
// a temporary file and renamed into place, so a failure never leaves half a manifest. The
// manifest's own path is always excluded, and so are empty files (the launcher cannot download
// them), each named on standard error. Progress goes to standard error for large trees.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/native_path.h"
#include "core/whole_file.h"
#include "manifest_builder.h"

namespace fs = std::filesystem;

namespace {

int usage() {
  std::fprintf(stderr, "usage: zentaria-mkmanifest [--exclude PATTERN]... [--output FILE] FOLDER BASE_URL\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zentaria::ManifestOptions options;
  std::string output;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--exclude" || arg == "--output") && i + 1 < argc) {
      (arg == "--exclude" ? options.excludes.emplace_back() : output) = argv[++i];
    } else if (arg.starts_with("--")) {
      return usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return usage();
  options.folder = positional[0];
  options.baseURL = positional[1];
  const fs::path target = output.empty() ? options.folder / "filelist.json" : fs::path(output);

  std::error_code error;
  const fs::path relativeTarget = fs::relative(fs::absolute(target, error), fs::absolute(options.folder, error), error);
  if (!error && !relativeTarget.empty() && !relativeTarget.string().starts_with("..")) {
    options.excludes.push_back(relativeTarget.generic_string());
  }
  options.progress = [](std::size_t done, std::size_t total) {
    if (total >= 1000) std::fprintf(stderr, "hashed %zu of %zu files\n", done, total);
  };

  const auto manifest = zentaria::buildManifest(options);
  if (!manifest) {
    std::fprintf(stderr, "zentaria-mkmanifest: %s\n", manifest.error().message.c_str());
    return 1;
  }
  for (const std::string& skipped : manifest->skippedEmpty) {
    std::fprintf(stderr, "zentaria-mkmanifest: left out %s: an empty file cannot be downloaded\n", skipped.c_str());
  }
  if (const zentaria::Status written = zentaria::writeWholeFile(zentaria::utf8Path(target), manifest->json); !written) {
    std::fprintf(stderr, "zentaria-mkmanifest: cannot write %s: %s\n", zentaria::utf8Path(target).c_str(),
                 written.error().message.c_str());
    return 1;
  }
  return 0;
}
