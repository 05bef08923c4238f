#include "net/openssl_init.h"
#include "net/tls_library.h"

namespace zentaria {

void initialiseTlsLibrary() { initialiseOpenSsl(); }

const std::string& rootsToCheckAgainst() {
  static const std::string none;
  return none;
}

}  // namespace zentaria
