#include "core/crypto_library.h"
#include "core/withheld_environment.h"
#include "net/tls_library.h"

namespace zentaria {

void initialiseTlsLibrary() {
  initialiseCryptoLibrary();
  // libcurl on OpenSSL opens the file that SSLKEYLOGFILE names as it starts, whenever that is,
  // and writes every TLS session's secrets to it. The launcher never honours it; the programs it
  // starts still get it.
  withholdEnvironmentVariable("SSLKEYLOGFILE");
}

const std::string& rootsToCheckAgainst() {
  static const std::string none;
  return none;
}

}  // namespace zentaria
