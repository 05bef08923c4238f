#include "updater/signature_fetch.h"

#include "updater/sync_messages.h"

namespace zentaria {
namespace {

// The signature file, kept whole: at most maxSignatureFileSize bytes, and only from a 200 answer.
class SignatureSink final : public ResponseSink {
 public:
  Status begin(const ResponseHead& response) override {
    head = response;
    if (head.status != 200) return fail(sync_messages::serverFailed(head.statusText));
    return {};
  }
  Status write(std::string_view bytes) override {
    if (bytes.size() > maxSignatureFileSize - body.size()) {
      tooLarge = true;
      return fail("the signature file is larger than " + std::to_string(maxSignatureFileSize) + " bytes");
    }
    body.append(bytes);
    return {};
  }

  ResponseHead head;
  std::string body;
  bool tooLarge = false;
};

}  // namespace

Result<ManifestSignature> fetchManifestSignature(HttpClient& client, const std::string& manifestURL,
                                                 const ManifestTrust& trust, std::chrono::system_clock::time_point now,
                                                 ResponseHead* answer) {
  return fetchManifestSignature(client, manifestURL, manifestURL, trust, now, answer);
}

Result<ManifestSignature> fetchManifestSignature(HttpClient& client, const std::string& fetchedManifestURL,
                                                 const std::string& manifestURL, const ManifestTrust& trust,
                                                 std::chrono::system_clock::time_point now, ResponseHead* answer) {
  SignatureSink sink;
  const Status fetched = client.get(fetchedManifestURL + ".sig", sink);
  if (answer != nullptr) *answer = sink.head;
  if (!fetched) {
    const std::string& cause = fetched.error().message;
    return fail(sink.tooLarge ? sync_messages::signatureRefused(cause) : sync_messages::signatureUnavailable(cause));
  }
  return checkSignatureFile(sink.body, trust, now, manifestURL);
}

}  // namespace zentaria
