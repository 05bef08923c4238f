#include "core/crypto_library.h"

namespace zentaria {

void initialiseCryptoLibrary() {}  // BCrypt needs no start

}  // namespace zentaria
