#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The sync's failure texts, built in one place: the sync and its downloads word their failures
// with them, and the publisher's site check words what a sync would meet the same way.
namespace zentaria::sync_messages {

// The manifest could not be had: "filelist alınamadı: " before its answer began (no response),
// "filelist JSON hatası: " after (its body broke off).
std::string manifestFailed(bool answerBegun, std::string_view cause);
// The manifest's answer is not 200 although its body decodes (a 404 answered with "{}"): a server
// that says the manifest is not there is never taken for one without entries. "filelist
// alınamadı: sunucu hatası: " and the status text.
std::string manifestStatusFailed(std::string_view statusText);
// The manifest's body is no manifest: "filelist JSON hatası: " and the decoder's message.
std::string manifestUndecodable(std::string_view cause);
// The manifest passes a limit: "filelist JSON hatası: the manifest is too large: more than N
// bytes" (`unit` "bytes" or "entries").
std::string manifestTooLarge(std::size_t limit, std::string_view unit);

// The manifest's signature could not be had: "filelist imzası alınamadı: " and the cause (the
// transport's message, or "sunucu hatası: 404 Not Found").
std::string signatureUnavailable(std::string_view cause);
// The signature, or the manifest against it, does not hold: "filelist imzası doğrulanamadı: ".
std::string signatureRefused(std::string_view cause);

// A sync stopped at an entry: "indirme hatası (NAME): CAUSE".
std::string entryFailed(std::string_view name, std::string_view cause);

// A download's causes.
std::string serverFailed(std::string_view statusText);  // "sunucu hatası: 404 Not Found"
std::string folderFailed(std::string_view cause);       // "klasör oluşturulamadı: mkdir ...: ..."
std::string createFailed(std::string_view cause);       // "dosya oluşturulamadı: open ...: ..."
// The transfer failed: "indirme hatası: " before the answer began, "yazma hatası: " after.
std::string transferFailed(bool answerBegun, std::string_view cause);
inline constexpr std::string_view nothingWritten = "dosya indirilemedi (0 byte yazıldı)";

// The file written does not have the listed digest.
std::string digestMismatch(std::string_view path);

}  // namespace zentaria::sync_messages
