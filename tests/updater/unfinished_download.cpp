// A launcher's download that never ends, for the tests of what a killed launcher leaves:
//
//   zentaria_unfinished_download TARGET READY [CONTENT]
//
// begins replacing TARGET as a download does (its staged file beside it, the first bytes written:
// the bytes of the file CONTENT where given, as a rebuild from chunks leaves them), then writes
// READY and waits to be ended by force. Exit status 1 and the error when it cannot.
#include <cstdio>
#include <future>
#include <string>

#include "core/file_replacement.h"
#include "core/whole_file.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: zentaria_unfinished_download TARGET READY [CONTENT]\n");
    return 2;
  }
  auto begun = zentaria::FileReplacement::begin(argv[1]);
  if (!begun) {
    std::fprintf(stderr, "%s\n", begun.error().message.c_str());
    return 1;
  }
  std::string content = "the first bytes of a download";
  if (argc == 4) {
    auto given = zentaria::readWholeFile(argv[3], 1 << 30);
    if (!given) {
      std::fprintf(stderr, "%s\n", given.error().message.c_str());
      return 1;
    }
    content = std::move(*given);
  }
  if (const zentaria::Status written = begun->file.write(content); !written) {
    std::fprintf(stderr, "%s\n", written.error().message.c_str());
    return 1;
  }
  if (const zentaria::Status ready = zentaria::writeWholeFile(argv[2], "begun"); !ready) {
    std::fprintf(stderr, "%s\n", ready.error().message.c_str());
    return 1;
  }
  // Until the test ends it by its id: a wait for what never comes.
  std::promise<void> never;
  never.get_future().wait();
}
