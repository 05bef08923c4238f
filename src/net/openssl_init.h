#pragma once

namespace zentaria {

// Starts OpenSSL for the whole process without reading a configuration file, neither the one
// OPENSSL_CONF names nor the system's, so that no file outside the launcher changes how it
// verifies servers or computes digests (with no configuration, OPENSSL_MODULES and
// OPENSSL_ENGINES name nothing to load either). Runs once; whatever uses OpenSSL calls it before
// its first OpenSSL call, since the first call fixes whether a configuration is read. OpenSSL's
// state is not freed when the process exits: the launcher leaves without joining the threads of
// a sync still under way, which may be hashing or verifying at that moment. Safe to call from any
// thread.
void initialiseOpenSsl();

}  // namespace zentaria
