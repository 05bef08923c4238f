// The launcher's file sync and digest, driven from the command line for scripts/bench:
//   zentaria-bench sync DIR    runs one sync in DIR (its launcher.ini names the server), reporting
//                              to sinks that discard; exit status 1 and the error on failure
//   zentaria-bench hash FILE   prints the file's SHA-256 digest
#include <cstdio>
#include <filesystem>
#include <string>

#include "updater/file_digest.h"
#include "updater/update_files.h"

namespace {

struct DiscardProgress final : zentaria::ProgressSink {
  void setValue(double) override {}
};
struct DiscardStatus final : zentaria::StatusSink {
  void setText(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode == "hash") {
    const std::string digest = zentaria::computeFileHash(argv[2]);
    std::printf("%s\n", digest.c_str());
    return digest.empty() ? 1 : 0;
  }
  if (mode == "sync") {
    std::error_code error;
    std::filesystem::current_path(argv[2], error);
    if (error) {
      std::fprintf(stderr, "cannot enter %s: %s\n", argv[2], error.message().c_str());
      return 1;
    }
    DiscardProgress progress;
    DiscardStatus status;
    const zentaria::Status result = zentaria::updateFiles(&progress, status);
    if (!result) {
      std::fprintf(stderr, "%s\n", result.error().message.c_str());
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "usage: zentaria-bench sync DIR | zentaria-bench hash FILE\n");
  return 2;
}
