#pragma once

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>

#include "updater/ecdsa_p256.h"

namespace zentaria::test {

// ECDSA P-256 keys made for the tests alone (with openssl genpkey); they sign nothing but the
// tests' own manifests.
struct TestKey {
  std::string_view privateScalar;  // d, 64 hex digits
  std::string_view publicPoint;    // 04 || X || Y, 130 hex digits
  std::string_view pem;            // the same private key as openssl writes it
};

inline constexpr TestKey primaryKey{
    "08d0d00cf67c18831f4d86f739db4795d79cc195596b3575d9c09f13344ddf48",
    "042313d7599108cd3a90d034c05fcbb318f97651fde64d745f178f2050a019c5303e58fcb991b2b2394b480ba9290f7cbf4c2a6bb23ecdd"
    "e913407e9e1a46660ce",
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgCNDQDPZ8GIMfTYb3\n"
    "OdtHldecwZVZazV12cCfEzRN30ihRANCAAQjE9dZkQjNOpDQNMBfy7MY+XZR/eZN\n"
    "dF8XjyBQoBnFMD5Y/LmRsrI5S0gLqSkPfL9MKmuyPs3ekTQH6eGkZmDO\n"
    "-----END PRIVATE KEY-----\n"};
inline constexpr TestKey backupKey{
    "b1ad6c1f8c7937a488b9020827ff8ea3d64ce20cce936f5bd98dfbbf3b82e0a0",
    "04ef6b48c6f590297afc04c1ca6362c42c9a7f697e2046a0ac4bb51c9c868a25c8a88400f68d401155997f3652a15ad913e8dee2ab382ab"
    "21e529e4930db1b96f0",
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgsa1sH4x5N6SIuQII\n"
    "J/+Oo9ZM4gzOk29b2Y37vzuC4KChRANCAATva0jG9ZApevwEwcpjYsQsmn9pfiBG\n"
    "oKxLtRychoolyKiEAPaNQBFVmX82UqFa2RPo3uKrOCqyHlKeSTDbG5bw\n"
    "-----END PRIVATE KEY-----\n"};
// A key no test launcher trusts.
inline constexpr TestKey strangerKey{
    "c262417e371dc86ea19f39e00a025a1105936f4262fa77d13a02d0d4d1cec019",
    "04e2064ef467de9ff5a117e91e140c66b9c5d0a094cd88c4cab6939b6447c725b980475c505003b4393fcca3bcf480cc3504e5df50a12d9"
    "751708cc1b53f1ae719",
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgwmJBfjcdyG6hnzng\n"
    "CgJaEQWTb0Ji+nfROgLQ1NHOwBmhRANCAATiBk70Z96f9aEX6R4UDGa5xdCglM2I\n"
    "xMq2k5tkR8cluYBHXFBQA7Q5P8yjvPSAzDUE5d9QoS2XUXCMwbU/GucZ\n"
    "-----END PRIVATE KEY-----\n"};

P256PublicKey publicKeyOf(const TestKey& key);

// An ECDSA signature by `key` of a message whose SHA-256 is `digest`, by the system's own
// cryptography (OpenSSL here, BCrypt on Windows).
P256Signature signDigest(const TestKey& key, const Sha256Digest& digest);

// The signature file for `manifest` on the site `site` (a BaseURL), valid until `expires`, signed
// by each of `keys` in turn.
std::string signatureFile(std::string_view manifest, const std::string& site, std::chrono::sys_seconds expires,
                          std::initializer_list<const TestKey*> keys);

// A day from now, in whole seconds: an expiry that holds for any test.
std::chrono::sys_seconds tomorrow();

}  // namespace zentaria::test
