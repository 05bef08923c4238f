/*
 * Downloads a manifest's signature file into memory and hands it to checkSignatureFile. The sink
 * refuses a wrong status or an oversized body while the transfer runs, so the check is reached
 * only after a transfer that succeeded. The shorter overload uses one address both to fetch from
 * and to check against.
 */
#include "updater/signature_fetch.h"

#include "updater/sync_messages.h"

namespace zentaria {
namespace {

// The signature file, kept whole: at most maxSignatureFileSize bytes, and only from a 200 answer.
class SignatureSink final : public ResponseSink {
 public:
  Status begin(const ResponseHead& response) override {
    // Stored before the status is judged, so that `answer` can also show a refused response.
    head = response;
    if (head.status != 200)
      return fail(sync_messages::signatureUnavailable(sync_messages::serverFailed(head.statusText)));
    return {};
  }
  Status write(std::string_view bytes) override {
    // The body never passes the limit, so the subtraction cannot wrap. With a limit of 100 and 90
    // bytes held, a piece of 10 fits and one of 11 is refused whole.
    if (bytes.size() > maxSignatureFileSize - body.size()) {
      return fail(sync_messages::signatureRefused("the signature file is larger than " +
                                                  std::to_string(maxSignatureFileSize) + " bytes"));
    }
    body.append(bytes);
    return {};
  }

  ResponseHead head;
  std::string body;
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
  const Transfer fetched = client.get(fetchedManifestURL + ".sig", sink);
  // Copied before the failure check, so the caller has it on failure too; it stays a default head
  // when begin was never called.
  if (answer != nullptr) *answer = sink.head;
  if (!fetched) return fail(sync_messages::signatureFailed(fetched.error()));
  return checkSignatureFile(sink.body, trust, now, manifestURL);
}

}  // namespace zentaria
