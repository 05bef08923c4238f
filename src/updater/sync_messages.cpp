/*
 * Builds the sync's message texts, most of them as a fixed prefix followed by a cause. A transfer
 * failure gets its prefix from the stage it happened in, through worded(), while file and folder
 * errors go through withAdvice(), which may add a hint at the end. Some texts nest: a builder
 * passes another's result on as its own cause, so prefixes appear from the general to the
 * specific. The functions keep no state and return a new string on each call.
 */
#include "updater/sync_messages.h"

namespace zentaria::sync_messages {
namespace {

std::string joined(std::string_view prefix, std::string_view cause) {
  std::string text(prefix);
  text.append(cause);
  return text;
}

// The prefixes that more than one text begins with.
constexpr std::string_view manifestUnavailablePrefix = "filelist alınamadı: ";
constexpr std::string_view manifestUndecodablePrefix = "filelist JSON hatası: ";
constexpr std::string_view signatureUnavailablePrefix = "filelist imzası alınamadı: ";
constexpr std::string_view writeFailedPrefix = "yazma hatası: ";

// The prefix, the cause's own words, and for a refusal what the player can do.
std::string withAdvice(std::string_view prefix, const Error& cause) {
  // The advice is appended straight after the cause, with no separator put in here.
  std::string text = joined(prefix, cause.message);
  if (cause.accessDenied) text.append(refusedAdvice);
  return text;
}

// The one place a transfer's failure is worded by where it happened.
std::string worded(const TransferError& failure, std::string_view beforeAnswer, std::string_view inBody) {
  switch (failure.stage) {
    case TransferStage::BeforeAnswer: return joined(beforeAnswer, failure.message);
    case TransferStage::InBody: return joined(inBody, failure.message);
    // A failure in the sink keeps its message as it is, with no prefix put before it.
    case TransferStage::InSink: break;
  }
  return failure.message;
}

}  // namespace

std::string checking(std::string_view name) { return joined("Kontrol ediliyor: ", name); }
std::string upToDate(std::string_view name) { return joined("Güncel: ", name); }
std::string downloading(std::string_view name) { return joined("İndiriliyor: ", name); }

std::string pathRefused(std::string_view path) { return joined("dosya yolu reddedildi: ", path); }

std::string lockFailed(std::string_view cause) { return joined("klasör kilitlenemedi: ", cause); }

std::string manifestFailed(const TransferError& failure) {
  // A transfer that breaks off within the body gets the same prefix as a decoding error, since the
  // manifest is decoded as it arrives.
  return worded(failure, manifestUnavailablePrefix, manifestUndecodablePrefix);
}

std::string transferFailed(const TransferError& failure) {
  // The body's prefix is the one writeFailed() uses, but no advice is added on this path.
  return worded(failure, "indirme hatası: ", writeFailedPrefix);
}

std::string signatureFailed(const TransferError& failure) {
  // Both stages share one prefix: wherever the transfer broke off, the signature could not be had.
  return worded(failure, signatureUnavailablePrefix, signatureUnavailablePrefix);
}

std::string manifestStatusFailed(std::string_view statusText) {
  // Two prefixes result, as in "filelist alınamadı: sunucu hatası: 404 Not Found".
  return joined(manifestUnavailablePrefix, serverFailed(statusText));
}

std::string manifestUndecodable(std::string_view cause) { return joined(manifestUndecodablePrefix, cause); }

std::string manifestTooLarge(std::size_t limit, std::string_view unit) {
  // For 2097152 and "entries" this gives "filelist JSON hatası: the manifest is too large: more
  // than 2097152 entries"; tooLarge() alone gives the part after the prefix.
  return manifestUndecodable(tooLarge(limit, unit));
}

std::string tooLarge(std::size_t limit, std::string_view unit) {
  return "the manifest is too large: more than " + std::to_string(limit) + " " + std::string(unit);
}

std::string signatureUnavailable(std::string_view cause) { return joined(signatureUnavailablePrefix, cause); }

std::string signatureRefused(std::string_view cause) { return joined("filelist imzası doğrulanamadı: ", cause); }

std::string entryFailed(std::string_view name, std::string_view cause) {
  // The name stands inside the prefix, between the parentheses, so joined() does not fit here.
  std::string text = "indirme hatası (";
  text.append(name).append("): ").append(cause);
  return text;
}

std::string serverFailed(std::string_view statusText) { return joined("sunucu hatası: ", statusText); }

std::string folderFailed(const Error& cause) { return withAdvice("klasör oluşturulamadı: ", cause); }

std::string createFailed(const Error& cause) { return withAdvice("dosya oluşturulamadı: ", cause); }

std::string writeFailed(const Error& cause) { return withAdvice(writeFailedPrefix, cause); }

std::string digestMismatch(std::string_view path) {
  return joined("indirilen dosyanın SHA-256 değeri listedekiyle uyuşmuyor: ", path);
}

}  // namespace zentaria::sync_messages
