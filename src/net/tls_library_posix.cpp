#include "net/openssl_init.h"
#include "net/tls_library.h"

namespace zentaria {

void initialiseTlsLibrary() { initialiseOpenSsl(); }

}  // namespace zentaria
