/*
 * Starts OpenSSL under std::call_once, so concurrent callers wait until the one start has
 * finished.
 */
#include "core/crypto_library.h"

#include <openssl/crypto.h>

#include <mutex>

namespace zentaria {

void initialiseCryptoLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr); });
}

}  // namespace zentaria
