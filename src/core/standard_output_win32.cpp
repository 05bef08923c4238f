#include "core/standard_output.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace zentaria {

void writeStandardOutput(std::string_view bytes) {
  static const bool binary = [] { return _setmode(_fileno(stdout), _O_BINARY) != -1; }();
  (void)binary;  // without binary mode the line is still written, with the runtime's line ending
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace zentaria
