#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"

namespace zentaria {

// The launcher's settings file, in the working directory. The launcher reads it and never writes
// it: nor may a sync (see checkGamePath).
inline constexpr std::string_view settingsFile = "launcher.ini";

// The login server named by launcher.ini, exactly as written there: `ip` is an IP address or a
// host name (an IPv6 address in square brackets), `port` any signed 64-bit value (the probe
// rejects what no TCP port can be).
struct ServerAddress {
  std::string ip;
  std::int64_t port = 0;
};

// Reads IP_0 and Port_0 of section LOGIN_SERVER from the INI file at `filePath`, parsing it anew on
// every call. Fails with "launcher.ini okunamadı: " and the reader's message when the file cannot
// be read or parsed, and with "IP_0 veya Port_0 bulunamadı" when IP_0 is empty or Port_0 is not an
// integer literal. Safe to call from any thread.
[[nodiscard]] Result<ServerAddress> readServerConfig(const std::string& filePath);

// The name of the manifest under a base address, as BaseURL is joined to it.
inline constexpr std::string_view manifestFileName = "/filelist.json";

// The manifest's address on the site whose base address is `base`: `base` and manifestFileName,
// joined as written (a trailing slash in `base` is kept).
std::string manifestURLOf(std::string_view base);

// The manifest address: BaseURL of section Server in the INI file at `filePath`, with
// "/filelist.json" appended as written (a trailing slash in BaseURL is kept). Fails with
// "launcher.ini okunamadı: " and the reader's message, or with
// "launcher.ini içinde [Server] BaseURL bulunamadı" when BaseURL is empty. Reads the file anew on
// every call. Safe to call from any thread.
[[nodiscard]] Result<std::string> getServerFileListURL(const std::string& filePath);

// The same for the settings file in the working directory.
[[nodiscard]] Result<std::string> getServerFileListURL();

}  // namespace zentaria
