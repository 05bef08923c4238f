#include "core/diagnostic.h"

#include "core/display_text.h"

#include <cstdio>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace zentaria {

void printDiagnosticLine(std::string_view line) {
  static std::mutex mutex;
  std::string bytes = displayText(line);
  bytes.push_back('\n');

  const std::lock_guard lock(mutex);
#ifdef _WIN32
  static const bool binary = [] { return _setmode(_fileno(stdout), _O_BINARY) != -1; }();
  (void)binary;
#endif
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

}  // namespace zentaria
