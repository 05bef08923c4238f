#pragma once

namespace zentaria {

// Starts the system's cryptography for the whole process: the digests, the signatures and, off
// Windows, the TLS libcurl runs on. OpenSSL (POSIX) is started without reading a configuration
// file, neither the one OPENSSL_CONF names nor the system's, so that no file outside the launcher
// changes how it verifies servers or computes digests (with no configuration, OPENSSL_MODULES and
// OPENSSL_ENGINES name nothing to load either); its state is not freed when the process exits:
// the launcher leaves without joining the threads of a sync still under way, which may be hashing
// or verifying at that moment. Windows' own (BCrypt) needs no start: nothing is done there.
// Whatever uses OpenSSL calls this before its first OpenSSL call, since the first call fixes
// whether a configuration is read. Runs once; safe to call from any thread.
void initialiseCryptoLibrary();

}  // namespace zentaria
