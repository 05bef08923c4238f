#pragma once

#include <chrono>
#include <string>

#include "core/error.h"
#include "net/http_client.h"
#include "updater/manifest_signature.h"
#include "updater/manifest_trust.h"

namespace zentaria {

// Fetches the signature file beside the manifest at `manifestURL` (the same address with ".sig")
// through `client`, and checks it against `trust` at `now` (see checkSignatureFile). Only a 200
// answer of at most maxSignatureFileSize bytes is read: fails with "filelist imzası alınamadı: "
// and the cause (the transport's message, "sunucu hatası: 404 Not Found") when the file cannot be
// had, and "filelist imzası doğrulanamadı: " and why when it is too large or does not hold. Runs on
// the calling thread, as client.get does.
// `answer`, when given, is told the signature's answer (for a publisher's check of how it is
// served).
[[nodiscard]] Result<ManifestSignature> fetchManifestSignature(HttpClient& client, const std::string& manifestURL,
                                                               const ManifestTrust& trust,
                                                               std::chrono::system_clock::time_point now,
                                                               ResponseHead* answer = nullptr);

// The same for a site served from elsewhere before it goes live (a publisher's staging copy): the
// signature is fetched beside `fetchedManifestURL` and checked as the launchers of the site whose
// manifest is at `manifestURL` check it.
[[nodiscard]] Result<ManifestSignature> fetchManifestSignature(
    HttpClient& client, const std::string& fetchedManifestURL, const std::string& manifestURL,
    const ManifestTrust& trust, std::chrono::system_clock::time_point now, ResponseHead* answer);

}  // namespace zentaria
