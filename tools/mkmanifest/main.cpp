// zentaria-mkmanifest: writes the filelist.json the launcher syncs from, for a published folder,
// and signs it for launchers built with publisher keys.
//   zentaria-mkmanifest [--exclude PATTERN]... [--output FILE] [--digest-in-url] [--sign KEY.pem]...
//                       [--expires-in-days N] [--also-site BASE_URL]...
//                       [--chunks STORE [--chunks-url URL] [--chunks-from BYTES] [--keep-releases N]]
//                       FOLDER BASE_URL
//   zentaria-mkmanifest --public-key KEY.pem
// The manifest goes to FOLDER/filelist.json unless --output names another file; it is written to
// a temporary file and renamed into place, so a failure never leaves half a manifest. With
// --digest-in-url each entry's URL carries its file's digest as a query ("?v=" and 16 hex digits),
// which static servers ignore and caches key on: for a site behind a cache. The
// manifest's own path (and its signature's) is always excluded, and so are empty files (the
// launcher cannot download them), each named on standard error. Progress goes to standard error
// for large trees. With --sign (one to three keys) the signature file is written beside the
// manifest (MANIFEST.sig) first, valid for N days (30 unless given; at most 366), made for the
// site BASE_URL (and each --also-site: the same files served under other addresses), and checked
// against its keys before it is written; launchers whose BaseURL is another site refuse it. --public-key prints the
// key's public part as the launcher's build setting ZENTARIA_PUBLISHER_KEYS takes it.
// With --chunks, every file of at least BYTES (16 MiB unless given) is also published as chunks in
// the folder STORE, served at URL (when STORE lies in FOLDER, by default BASE_URL joined with its
// path there, and then left out of the manifest): only the chunks STORE does not hold yet are
// written, each entry names its file's chunk index, and the release's indexes are recorded in
// STORE; --keep-releases N then removes what none of the newest N releases names. What each
// chunked file added goes to standard error.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base64.h"
#include "core/native_path.h"
#include "core/whole_file.h"
#include "manifest_builder.h"
#include "manifest_signer.h"
#include "net/http_client.h"
#include "whole_number.h"

namespace fs = std::filesystem;

namespace {

int usage() {
  std::fprintf(
      stderr,
      "usage: zentaria-mkmanifest [--exclude PATTERN]... [--output FILE] [--digest-in-url] [--sign KEY.pem]... "
      "[--expires-in-days N] [--also-site BASE_URL]... "
      "[--chunks STORE [--chunks-url URL] [--chunks-from BYTES] [--keep-releases N]] FOLDER BASE_URL\n"
      "       zentaria-mkmanifest --public-key KEY.pem\n");
  return 2;
}

int failed(const std::string& message) {
  std::fprintf(stderr, "zentaria-mkmanifest: %s\n", message.c_str());
  return 1;
}

int printPublicKey(const std::string& path) {
  const auto key = zentaria::SigningKey::fromPemFile(path);
  if (!key) return failed(key.error().message);
  std::printf("%s\n", zentaria::toBase64(key->publicKey()).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zentaria::initialiseHttp();  // before any thread starts: the rule for addresses is libcurl's
  zentaria::ManifestOptions options;
  std::string output;
  std::vector<std::string> keyFiles;
  std::vector<std::string> otherSites;
  int days = 30;
  std::string store;
  std::string storeURL;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool valued = i + 1 < argc;
    if ((arg == "--exclude" || arg == "--output") && valued) {
      (arg == "--exclude" ? options.excludes.emplace_back() : output) = argv[++i];
    } else if (arg == "--digest-in-url") {
      options.digestInURL = true;
    } else if (arg == "--sign" && valued) {
      keyFiles.emplace_back(argv[++i]);
    } else if (arg == "--also-site" && valued) {
      otherSites.emplace_back(argv[++i]);
    } else if (arg == "--expires-in-days" && valued) {
      if (!zentaria::parseWholeNumber(argv[++i], days) || days < 1 || days > 366) return usage();
    } else if (arg == "--chunks" && valued) {
      store = argv[++i];
    } else if (arg == "--chunks-url" && valued) {
      storeURL = argv[++i];
    } else if (arg == "--chunks-from" && valued) {
      if (!zentaria::parseWholeNumber(argv[++i], options.chunksFrom) || options.chunksFrom == 0) return usage();
    } else if (arg == "--keep-releases" && valued) {
      if (!zentaria::parseWholeNumber(argv[++i], options.keepReleases) || options.keepReleases == 0) return usage();
    } else if (arg == "--public-key" && valued && argc == 3) {
      return printPublicKey(argv[++i]);
    } else if (arg.starts_with("--")) {
      return usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2 || keyFiles.size() > 3 || (keyFiles.empty() && !otherSites.empty())) return usage();
  if (store.empty() && (!storeURL.empty() || options.keepReleases > 0)) return usage();
  options.folder = positional[0];
  options.baseURL = positional[1];
  const fs::path target = output.empty() ? options.folder / "filelist.json" : fs::path(output);
  const fs::path signatureTarget = fs::path(target).concat(".sig");

  std::vector<zentaria::SigningKey> keys;
  for (const std::string& file : keyFiles) {
    auto key = zentaria::SigningKey::fromPemFile(file);
    if (!key) return failed(key.error().message);
    keys.push_back(std::move(*key));
  }

  std::error_code error;
  const fs::path folder = fs::absolute(options.folder, error);
  for (const fs::path& written : {target, signatureTarget}) {
    const fs::path relative = fs::relative(fs::absolute(written, error), folder, error);
    if (!error && !relative.empty() && !relative.string().starts_with("..")) {
      options.excludes.push_back(relative.generic_string());
    }
  }
  if (!store.empty()) {
    zentaria::ChunkStoreOptions chunks;
    chunks.folder = store;
    const fs::path relative = fs::relative(fs::absolute(chunks.folder, error), folder, error);
    const bool inside = !error && !relative.empty() && relative != "." && !relative.string().starts_with("..");
    if (inside) options.excludes.push_back(relative.generic_string() + "/*");
    if (storeURL.empty()) {
      if (!inside) return failed("--chunks-url is needed: the chunk store " + store + " is not in " + positional[0]);
      storeURL = options.baseURL;
      while (storeURL.ends_with('/')) storeURL.pop_back();
      storeURL += "/" + zentaria::percentEncodePath(relative.generic_string());
    }
    while (storeURL.ends_with('/')) storeURL.pop_back();
    chunks.url = storeURL;
    options.chunks = std::move(chunks);
  }
  options.progress = [](std::size_t done, std::size_t total) {
    if (total >= 1000) std::fprintf(stderr, "hashed %zu of %zu files\n", done, total);
  };

  const auto manifest = zentaria::buildManifest(options);
  if (!manifest) return failed(manifest.error().message);
  for (const auto& [relative, published] : manifest->chunked) {
    std::fprintf(stderr, "zentaria-mkmanifest: %s: %llu chunks, %llu new (%llu bytes), index %s\n", relative.c_str(),
                 static_cast<unsigned long long>(published.chunks),
                 static_cast<unsigned long long>(published.newChunks),
                 static_cast<unsigned long long>(published.newBytes), published.indexName.c_str());
  }
  if (manifest->pruned.files > 0) {
    std::fprintf(stderr, "zentaria-mkmanifest: pruned %llu files (%llu bytes) from the chunk store\n",
                 static_cast<unsigned long long>(manifest->pruned.files),
                 static_cast<unsigned long long>(manifest->pruned.bytes));
  }
  for (const std::string& skipped : manifest->skippedEmpty) {
    std::fprintf(stderr, "zentaria-mkmanifest: left out %s: an empty file cannot be downloaded\n", skipped.c_str());
  }
  // The signature first: a launcher that finds the new manifest finds its signature too (an old
  // signature beside the new manifest only fails one sync, never lets a wrong manifest through).
  if (!keys.empty()) {
    const auto expires =
        std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) + std::chrono::days(days);
    std::vector<std::string> sites{options.baseURL};
    sites.insert(sites.end(), otherSites.begin(), otherSites.end());
    const auto signature = zentaria::signatureFileFor(manifest->json, sites, keys, expires);
    if (!signature) return failed(signature.error().message);
    if (const zentaria::Status written = zentaria::writeWholeFile(zentaria::utf8Path(signatureTarget), *signature);
        !written) {
      return failed("cannot write " + zentaria::utf8Path(signatureTarget) + ": " + written.error().message);
    }
  }
  if (const zentaria::Status written = zentaria::writeWholeFile(zentaria::utf8Path(target), manifest->json); !written) {
    return failed("cannot write " + zentaria::utf8Path(target) + ": " + written.error().message);
  }
  return 0;
}
