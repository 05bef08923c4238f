#include "net/http_start.h"

#include <mutex>

#include "net/broken_pipe.h"
#include "net/tls_library.h"

namespace zentaria {

void initialiseHttp() {
  static std::once_flag once;
  std::call_once(once, [] {
    initialiseTlsLibrary();
    // A peer that closes while a request is written must fail that request, not end the process.
    ignoreBrokenPipeSignal();
  });
}

}  // namespace zentaria
