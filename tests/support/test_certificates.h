#pragma once

#include <string>

namespace zentaria::test {

// A certificate authority and a server certificate it signed, made fresh in `directory`
// (ca.pem, server.pem and server.key, PEM): RSA 2048 keys, valid from an hour ago for two days.
// The server certificate names `dnsName` and `ipAddress` (empty: none) and serves TLS servers
// only. Made with OpenSSL's library, so that it works the same on every platform, Windows
// included. Throws std::runtime_error with OpenSSL's reason when a step fails.
struct TestCertificates {
  std::string caFile;
  std::string certificateFile;
  std::string keyFile;
  // The name OpenSSL looks the authority up by in a folder of trusted certificates ("1a2b3c4d.0").
  std::string caHashedName;
};
TestCertificates makeTestCertificates(const std::string& directory, const std::string& dnsName,
                                      const std::string& ipAddress);

}  // namespace zentaria::test
