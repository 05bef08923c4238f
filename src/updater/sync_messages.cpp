#include "updater/sync_messages.h"

namespace zentaria::sync_messages {
namespace {

std::string joined(std::string_view prefix, std::string_view cause) {
  std::string text(prefix);
  text.append(cause);
  return text;
}

}  // namespace

std::string manifestFailed(bool answerBegun, std::string_view cause) {
  return joined(answerBegun ? "filelist JSON hatası: " : "filelist alınamadı: ", cause);
}

std::string manifestStatusFailed(std::string_view statusText) {
  return manifestFailed(false, serverFailed(statusText));
}

std::string manifestUndecodable(std::string_view cause) { return joined("filelist JSON hatası: ", cause); }

std::string manifestTooLarge(std::size_t limit, std::string_view unit) {
  return manifestUndecodable("the manifest is too large: more than " + std::to_string(limit) + " " + std::string(unit));
}

std::string signatureUnavailable(std::string_view cause) { return joined("filelist imzası alınamadı: ", cause); }

std::string signatureRefused(std::string_view cause) { return joined("filelist imzası doğrulanamadı: ", cause); }

std::string entryFailed(std::string_view name, std::string_view cause) {
  std::string text = "indirme hatası (";
  text.append(name).append("): ").append(cause);
  return text;
}

std::string serverFailed(std::string_view statusText) { return joined("sunucu hatası: ", statusText); }

std::string folderFailed(std::string_view cause) { return joined("klasör oluşturulamadı: ", cause); }

std::string createFailed(std::string_view cause) { return joined("dosya oluşturulamadı: ", cause); }

std::string transferFailed(bool answerBegun, std::string_view cause) {
  return joined(answerBegun ? "yazma hatası: " : "indirme hatası: ", cause);
}

std::string digestMismatch(std::string_view path) {
  return joined("indirilen dosyanın SHA-256 değeri listedekiyle uyuşmuyor: ", path);
}

}  // namespace zentaria::sync_messages
