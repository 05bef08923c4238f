/*
 * Reads the login server's address and the manifest's address from an INI file and turns each
 * failure into a message for the user. Both readers parse the file through readIniFile, pass its
 * errors and those of value lookups through unreadableFile, and check for missing settings
 * themselves, since a lookup gives empty text for those.
 */
#include "settings/launcher_settings.h"

#include "settings/ini.h"
#include "settings/int_literal.h"

namespace zentaria {
namespace {

constexpr std::string_view unreadable = "launcher.ini okunamadı: ";

std::unexpected<Error> unreadableFile(const Error& cause) { return fail(std::string(unreadable) + cause.message); }

}  // namespace

Result<ServerAddress> readServerConfig(const std::string& filePath) {
  const auto document = readIniFile(filePath);
  if (!document) return unreadableFile(document.error());
  auto ip = document->value("LOGIN_SERVER", "IP_0");
  if (!ip) return unreadableFile(ip.error());
  const auto portText = document->value("LOGIN_SERVER", "Port_0");
  if (!portText) return unreadableFile(portText.error());

  // A missing Port_0 arrives as empty text, which holds no digit and so fails here like a
  // malformed number; both get the same message.
  const auto port = parseIntLiteral(*portText);
  if (!port || ip->empty()) return fail("IP_0 veya Port_0 bulunamadı");
  return ServerAddress{std::move(*ip), *port};
}

Result<std::string> getServerFileListURL(const std::string& filePath) {
  const auto document = readIniFile(filePath);
  if (!document) return unreadableFile(document.error());
  auto baseURL = document->value("Server", "BaseURL");
  if (!baseURL) return unreadableFile(baseURL.error());
  if (baseURL->empty()) return fail("launcher.ini içinde [Server] BaseURL bulunamadı");
  return manifestURLOf(*baseURL);
}

std::string manifestURLOf(std::string_view base) {
  std::string url(base);
  url.append(manifestFileName);
  return url;
}

Result<std::string> getServerFileListURL() { return getServerFileListURL(std::string(settingsFile)); }

}  // namespace zentaria
