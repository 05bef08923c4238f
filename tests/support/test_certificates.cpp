#include "support/test_certificates.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace zentaria::test {
namespace {

struct Deleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter>;
using Certificate = std::unique_ptr<X509, Deleter>;

[[noreturn]] void fail(const std::string& step) {
  char reason[256] = "no reason given";
  if (const unsigned long code = ERR_get_error(); code != 0) ERR_error_string_n(code, reason, sizeof reason);
  throw std::runtime_error("cannot make the test certificates (" + step + "): " + reason);
}

Key newKey() {
  Key key(EVP_RSA_gen(2048));
  if (!key) fail("key");
  return key;
}

// A certificate for `key` named `commonName`, with `extensions` ("NAME=VALUE" in the openssl
// configuration syntax), signed by `issuerKey` as `issuer` (null: signed by itself).
Certificate newCertificate(EVP_PKEY* key, const std::string& commonName, long serial,
                           std::initializer_list<std::pair<int, std::string>> extensions, X509* issuer,
                           EVP_PKEY* issuerKey) {
  Certificate cert(X509_new());
  if (!cert || X509_set_version(cert.get(), 2) != 1 ||
      ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial) != 1 ||
      !X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) ||
      !X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600) || X509_set_pubkey(cert.get(), key) != 1) {
    fail("certificate");
  }
  X509_NAME* name = X509_get_subject_name(cert.get());
  if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                                 -1, -1, 0) != 1 ||
      X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name) != 1) {
    fail("name");
  }
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
  for (const auto& [nid, value] : extensions) {
    std::unique_ptr<X509_EXTENSION, Deleter> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    if (!extension || X509_add_ext(cert.get(), extension.get(), -1) != 1) fail(OBJ_nid2sn(nid));
  }
  if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0) fail("signature");
  return cert;
}

std::unique_ptr<BIO, Deleter> create(const std::string& path) {
  std::unique_ptr<BIO, Deleter> file(BIO_new_file(path.c_str(), "wb"));
  if (!file) fail("writing " + path);
  return file;
}

void writeCertificate(const std::string& path, X509* cert) {
  if (PEM_write_bio_X509(create(path).get(), cert) != 1) fail("writing " + path);
}

}  // namespace

TestCertificates makeTestCertificates(const std::string& directory, const std::string& dnsName,
                                      const std::string& ipAddress) {
  const Key caKey = newKey();
  const Certificate ca = newCertificate(caKey.get(), "Zentaria-Test-CA", 1,
                                        {{NID_basic_constraints, "critical,CA:TRUE"},
                                         {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                         {NID_subject_key_identifier, "hash"}},
                                        nullptr, nullptr);
  std::string names = "DNS:" + dnsName;
  if (!ipAddress.empty()) names += ",IP:" + ipAddress;
  const Key serverKey = newKey();
  const Certificate server = newCertificate(serverKey.get(), dnsName, 2,
                                            {{NID_subject_alt_name, names},
                                             {NID_basic_constraints, "CA:FALSE"},
                                             {NID_key_usage, "digitalSignature,keyEncipherment"},
                                             {NID_ext_key_usage, "serverAuth"},
                                             {NID_subject_key_identifier, "hash"},
                                             {NID_authority_key_identifier, "keyid:always"}},
                                            ca.get(), caKey.get());

  char hashedName[16];
  std::snprintf(hashedName, sizeof hashedName, "%08lx.0", X509_subject_name_hash(ca.get()));
  const TestCertificates files{directory + "/ca.pem", directory + "/server.pem", directory + "/server.key", hashedName};
  writeCertificate(files.caFile, ca.get());
  writeCertificate(files.certificateFile, server.get());
  if (PEM_write_bio_PrivateKey(create(files.keyFile).get(), serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr) !=
      1) {
    fail("writing " + files.keyFile);
  }
  return files;
}

}  // namespace zentaria::test
