#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/transfer_error.h"

// The sync's texts, built in one place: what it shows as it goes, and its failures, with which
// the sync and its downloads word them and the publisher's site check words what a sync would
// meet.
namespace zentaria::sync_messages {

// What the sync shows as it goes: an entry being checked, found up to date, being downloaded;
// the wait for another launcher's sync of the folder.
std::string checking(std::string_view name);     // "Kontrol ediliyor: NAME"
std::string upToDate(std::string_view name);     // "Güncel: NAME"
std::string downloading(std::string_view name);  // "İndiriliyor: NAME"
inline constexpr std::string_view waitingForOtherSync = "Başka bir güncelleme sürüyor, bekleniyor...";

// The game folder's lock cannot be taken (for any reason but a file system without locks):
// "klasör kilitlenemedi: lock .: ...".
std::string lockFailed(std::string_view cause);

// A failed transfer worded for what it fetched. The sink's own error (InSink) is worded already
// and stays as it is; the transport's message follows a prefix that says whether the answer had
// begun:
//  - the manifest: "filelist alınamadı: " before its answer (no response), "filelist JSON
//    hatası: " in its body (it broke off);
//  - a file: "indirme hatası: " before, "yazma hatası: " in its body;
//  - the manifest's signature: "filelist imzası alınamadı: " either way.
std::string manifestFailed(const TransferError& failure);
std::string transferFailed(const TransferError& failure);
std::string signatureFailed(const TransferError& failure);
// The manifest's answer is not 200 although its body decodes (a 404 answered with "{}"): a server
// that says the manifest is not there is never taken for one without entries. "filelist
// alınamadı: sunucu hatası: " and the status text.
std::string manifestStatusFailed(std::string_view statusText);
// The manifest's body is no manifest: "filelist JSON hatası: " and the decoder's message.
std::string manifestUndecodable(std::string_view cause);
// The manifest passes a limit: "filelist JSON hatası: the manifest is too large: more than N
// bytes" (`unit` "bytes" or "entries").
std::string manifestTooLarge(std::size_t limit, std::string_view unit);
// The cause alone: "the manifest is too large: more than N entries".
std::string tooLarge(std::size_t limit, std::string_view unit);

// The manifest's signature could not be had: "filelist imzası alınamadı: " and the cause (the
// transport's message, or "sunucu hatası: 404 Not Found").
std::string signatureUnavailable(std::string_view cause);
// The signature, or the manifest against it, does not hold: "filelist imzası doğrulanamadı: ".
std::string signatureRefused(std::string_view cause);

// An entry's path the path rule refuses: "dosya yolu reddedildi: PATH".
std::string pathRefused(std::string_view path);

// A sync stopped at an entry: "indirme hatası (NAME): CAUSE".
std::string entryFailed(std::string_view name, std::string_view cause);

// A download's causes. A cause the system refused for want of rights (Error::accessDenied: a
// read-only file, a read-only or protected folder) is followed by what the player can do, after
// the system's own words: "dosya oluşturulamadı: open PATH: Permission denied" +
// refusedAdvice.
std::string serverFailed(std::string_view statusText);  // "sunucu hatası: 404 Not Found"
std::string folderFailed(const Error& cause);           // "klasör oluşturulamadı: mkdir ...: ..."
std::string createFailed(const Error& cause);           // "dosya oluşturulamadı: open ...: ..."
// A download's own failure to write or keep what arrived: "yazma hatası: " and the cause.
std::string writeFailed(const Error& cause);
inline constexpr std::string_view refusedAdvice = " (oyunu yazma izniniz olan bir klasörden çalıştırın)";
inline constexpr std::string_view nothingWritten = "dosya indirilemedi (0 byte yazıldı)";

// The file written does not have the listed digest.
std::string digestMismatch(std::string_view path);

}  // namespace zentaria::sync_messages
