// The launcher's file sync and digest, driven from the command line for scripts/bench:
//   zentaria-bench sync [--ca-file PEM] DIR [KEYS]
//                                    runs one sync in DIR (its launcher.ini names the server),
//                                    reporting to sinks that discard; with KEYS (base64 public
//                                    keys, commas between them, as the build setting takes them)
//                                    the manifest must be signed by one of them; with --ca-file the
//                                    server's certificate is checked against the authorities in
//                                    PEM instead of the system's; exit status 1 and the error on
//                                    failure
//   zentaria-bench sign FILE KEY SITE
//                                    writes FILE.sig, the signature of the manifest FILE for the
//                                    base address SITE by the private key in the PEM file KEY,
//                                    valid for 30 days
//   zentaria-bench hash FILE         prints the file's SHA-256 digest
//   zentaria-bench decode FILE       decodes the manifest FILE as a sync does, in the pieces a
//                                    transfer hands over, and prints its number of entries and
//                                    the seconds the decoding took
//   zentaria-bench tree DIR URL      writes the release-like tree of the end-to-end tests (see
//                                    tests/support/release_tree.h) into DIR, and its manifest,
//                                    naming URL/PATH for each file, as DIR/filelist.json
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/native_path.h"
#include "core/whole_file.h"
#include "manifest_signer.h"
#include "support/release_tree.h"
#include "updater/file_digest.h"
#include "updater/manifest.h"
#include "updater/update_files.h"

namespace {

struct DiscardProgress final : zentaria::ProgressSink {
  void setValue(double) override {}
};
struct DiscardStatus final : zentaria::StatusSink {
  void setText(const std::string&) override {}
};

int failed(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

int sync(const char* folder, const std::string& keys, const std::string& caFile) {
  zentaria::ManifestTrust trust;
  for (std::size_t start = 0; !keys.empty() && start <= keys.size();) {
    const std::size_t comma = std::min(keys.find(',', start), keys.size());
    const auto key = zentaria::publicKeyFromBase64(std::string_view(keys).substr(start, comma - start));
    if (!key) return failed("not a public key: " + keys.substr(start, comma - start));
    trust.keys.push_back(*key);
    start = comma + 1;
  }
  std::error_code error;
  std::filesystem::current_path(folder, error);
  if (error) return failed(std::string("cannot enter ") + folder + ": " + error.message());
  DiscardProgress progress;
  DiscardStatus status;
  zentaria::HttpClientOptions options;
  options.caFile = caFile;
  zentaria::HttpClient client(options);
  const zentaria::Status result = zentaria::updateFiles(&progress, status, client, {}, trust);
  return result ? 0 : failed(result.error().message);
}

int sign(const std::string& file, const std::string& keyFile, const std::string& site) {
  auto key = zentaria::SigningKey::fromPemFile(keyFile);
  if (!key) return failed(key.error().message);
  const auto manifest = zentaria::readWholeFile(file, std::size_t{1} << 30);
  if (!manifest) return failed(manifest.error().message);
  std::vector<zentaria::SigningKey> keys;
  keys.push_back(std::move(*key));
  const auto expires =
      std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) + std::chrono::days(30);
  const auto signature = zentaria::signatureFileFor(*manifest, {site}, keys, expires);
  if (!signature) return failed(signature.error().message);
  const zentaria::Status written = zentaria::writeWholeFile(file + ".sig", *signature);
  return written ? 0 : failed(written.error().message);
}

int decode(const std::string& file) {
  const auto body = zentaria::readWholeFile(file, std::size_t{1} << 30);
  if (!body) return failed(body.error().message);
  const auto start = std::chrono::steady_clock::now();
  zentaria::FileListDecoder decoder;
  constexpr std::size_t piece = 512 * 1024;  // the receive buffer's size
  for (std::size_t at = 0; at < body->size(); at += piece) {
    if (zentaria::Status written = decoder.write(std::string_view(*body).substr(at, piece)); !written) {
      return failed(written.error().message);
    }
  }
  const auto list = decoder.finish();
  if (!list) return failed(list.error().message);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%zu entries in %.3f s\n", list->size(), took.count());
  return 0;
}

int tree(const std::filesystem::path& folder, const std::string& url) {
  try {
    const auto files = zentaria::test::writeReleaseTree(folder);
    const zentaria::Status written = zentaria::writeWholeFile(zentaria::utf8Path(folder / "filelist.json"),
                                                              zentaria::test::releaseManifest(files, url));
    return written ? 0 : failed(written.error().message);
  } catch (const std::exception& e) {
    return failed(e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 3 ? argv[1] : "";
  if (mode == "hash" && argc == 3) {
    const std::string digest = zentaria::computeFileHash(argv[2]).value_or("");
    std::printf("%s\n", digest.c_str());
    return digest.empty() ? 1 : 0;
  }
  if (mode == "sync") {
    const bool withCa = argc >= 5 && std::string(argv[2]) == "--ca-file";
    const int at = withCa ? 4 : 2;
    if (argc <= at + 2) return sync(argv[at], argc == at + 2 ? argv[at + 1] : "", withCa ? argv[3] : "");
  }
  if (mode == "sign" && argc == 5) return sign(argv[2], argv[3], argv[4]);
  if (mode == "decode" && argc == 3) return decode(argv[2]);
  if (mode == "tree" && argc == 4) return tree(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: zentaria-bench sync [--ca-file PEM] DIR [KEYS] | zentaria-bench sign FILE KEY SITE | "
               "zentaria-bench hash FILE | zentaria-bench decode FILE | zentaria-bench tree DIR URL\n");
  return 2;
}
