#include "net/tls_library.h"

namespace zentaria {

// Schannel is part of the system and reads no configuration of the launcher's environment.
void initialiseTlsLibrary() {}

}  // namespace zentaria
