#pragma once

namespace zentaria {

// Starts, for the whole process, the TLS library that libcurl runs on, so that nothing outside
// the launcher changes how it verifies servers: OpenSSL without reading a configuration file
// (see initialiseOpenSsl) where libcurl runs on OpenSSL; nothing on Windows, where libcurl runs on
// the system's own TLS (Schannel) and its trusted roots. Called before libcurl starts; runs once;
// safe to call from any thread.
void initialiseTlsLibrary();

}  // namespace zentaria
