#pragma once

namespace zentaria {

// Starts the HTTP layer for the process: the TLS library that libcurl runs on (see
// initialiseTlsLibrary), of whose environment variables only the proxy variables, through
// ProxyEnvironment, change what the client does (SSLKEYLOGFILE, for one, is withheld from the
// process; its children still get it), and writes to a closed connection failing instead of
// ending the process. libcurl itself is started by the first client (see curlLibrary). The first
// HttpClient, and the first reading of an address, call this; a program calls it itself before it
// starts other threads, since it changes the environment. Runs once; any thread.
void initialiseHttp();

}  // namespace zentaria
