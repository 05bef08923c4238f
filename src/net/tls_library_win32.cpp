#include <windows.h>
// After windows.h, whose definitions it needs.
#include <wincrypt.h>

#include "net/tls_library.h"

#include "core/wine.h"

namespace zentaria {
namespace {

// Every certificate of the system's "ROOT" store, in PEM.
std::string exportedRoots() {
  std::string pem;
  const HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  if (store == nullptr) return pem;
  for (PCCERT_CONTEXT cert = CertEnumCertificatesInStore(store, nullptr); cert != nullptr;
       cert = CertEnumCertificatesInStore(store, cert)) {
    DWORD size = 0;
    if (!CryptBinaryToStringA(cert->pbCertEncoded, cert->cbCertEncoded, CRYPT_STRING_BASE64HEADER, nullptr, &size)) {
      continue;
    }
    std::string text(size, '\0');
    if (!CryptBinaryToStringA(cert->pbCertEncoded, cert->cbCertEncoded, CRYPT_STRING_BASE64HEADER, text.data(),
                              &size)) {
      continue;
    }
    text.resize(size);
    pem += text;
  }
  CertCloseStore(store, 0);
  return pem;
}

}  // namespace

// Schannel is part of the system and reads no configuration of the launcher's environment.
void initialiseTlsLibrary() {}

const std::string& rootsToCheckAgainst() {
  static const std::string roots = [] {
    if (!runningUnderWine()) return std::string();
    std::string pem = exportedRoots();
    return pem.empty() ? std::string("no trusted root in the system's store\n") : pem;
  }();
  return roots;
}

}  // namespace zentaria
