#pragma once

#include <string>

namespace zentaria {

// Starts, for the whole process, the TLS library that libcurl runs on, so that nothing outside
// the launcher changes how it verifies servers: OpenSSL without reading a configuration file
// (see initialiseCryptoLibrary), and with SSLKEYLOGFILE withheld from the process for good (see
// withholdEnvironmentVariable), where libcurl runs on OpenSSL; nothing on Windows, where libcurl
// runs on the system's own TLS (Schannel), which writes no key log, and its trusted roots.
// Called before libcurl starts, while the process has a single thread; runs once.
void initialiseTlsLibrary();

// The trusted roots, in PEM, that libcurl must be handed for a server's certificate and name to
// be checked at all when no trust file is given: empty where the TLS library checks them against
// the system's roots by itself (OpenSSL; Schannel on Windows). Under Wine, whose Schannel left to
// itself accepts any certificate for any name, the system's root store (Wine's, the build
// machine's trusted roots) exported, so that libcurl checks the chain and the name itself through
// the system's chain API, as it does with a trust file; with no root there, text that holds no
// certificate, so that every server fails the check. Made once; safe to call from any thread.
const std::string& rootsToCheckAgainst();

}  // namespace zentaria
