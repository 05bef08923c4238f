/*
 * Checks verifyEcdsaP256 against published signatures and against altered copies of them. The key
 * and signatures are decoded from hex once, as constants, and the table test derives its bad
 * inputs from copies, so the constants stay intact for every case. A second test signs a digest
 * with the tests' own keys and verifies it with the matching and with another key.
 */
#include "updater/ecdsa_p256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/hex.h"
#include "support/test_keys.h"

namespace zentaria {
namespace {

// Decodes hex into exactly N bytes. A wrong length is reported as a test failure, and the copy is
// bounded by the shorter length, so long input cannot overrun the array and short input leaves
// zeros at the end.
template <std::size_t N>
std::array<std::uint8_t, N> bytes(std::string_view hex) {
  const auto decoded = fromHex(hex).value();
  std::array<std::uint8_t, N> out{};
  EXPECT_EQ(decoded.size(), N) << hex;
  std::copy_n(decoded.begin(), std::min(N, decoded.size()), out.begin());
  return out;
}

// RFC 6979's P-256 key (A.2.5) and its deterministic signatures with SHA-256.
const P256PublicKey rfcKey = bytes<65>(
    "0460FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB67903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F"
    "5177A3C294D4462299");
// Made over the message "sample": r is the first 32 bytes and s the last 32, both big-endian, the
// layout withR and withS rely on.
const P256Signature sampleSignature = bytes<64>(
    "EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF406"
    "4DC4AB2F843ACDA8");
const P256Signature testSignature = bytes<64>(
    "F1ABB023518351CD71D881567B1EA663ED3EFCF6C5132B354F28D3B0B7D38367019F4113742A2B14BD25926B49C649155F267E60D3814B4C"
    "0CC84250E46F0083");
// The order of the P-256 group.
constexpr std::string_view order = "FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551";

// One table, the same on every platform: what the system's cryptography accepts and refuses.
TEST(EcdsaP256, VerifiesTheVectorsAndRefusesEveryAlteredOne) {
  const Sha256Digest sample = sha256Of("sample");
  const Sha256Digest test = sha256Of("test");
  // Takes the signature by value, so the flip stays in the copy. Bytes 0 to 31 belong to r and 32
  // to 63 to s: byte 5 alters r, byte 63 the lowest bit of s.
  const auto altered = [](P256Signature signature, std::size_t byte, std::uint8_t mask) {
    signature[byte] ^= mask;
    return signature;
  };
  const auto withR = [](const P256Signature& signature, std::string_view r) {
    P256Signature s = signature;
    const auto value = bytes<32>(r);
    std::copy(value.begin(), value.end(), s.begin());
    return s;
  };
  const auto withS = [](const P256Signature& signature, std::string_view value) {
    P256Signature s = signature;
    const auto number = bytes<32>(value);
    std::copy(number.begin(), number.end(), s.begin() + 32);
    return s;
  };
  // The key is a 0x04 tag, 32 bytes of X and 32 of Y. Flipping the lowest bit of byte 64 turns Y's
  // last byte from 0x99 into 0x98, and the point no longer fits the curve equation.
  P256PublicKey offCurve = rfcKey;
  offCurve[64] ^= 1;
  P256PublicKey compressedTag = rfcKey;
  // 0x02 marks a compressed point, which would be 33 bytes long; here the full 65 bytes follow
  // under the wrong tag.
  compressedTag[0] = 0x02;
  const std::string zero(64, '0');
  const struct {
    const char* name;
    P256PublicKey key;
    Sha256Digest digest;
    P256Signature signature;
    bool valid;
  } cases[] = {
      {"sample", rfcKey, sample, sampleSignature, true},
      {"test", rfcKey, test, testSignature, true},
      {"another message's signature", rfcKey, test, sampleSignature, false},
      {"a flipped bit in r", rfcKey, sample, altered(sampleSignature, 5, 0x10), false},
      {"a flipped bit in s", rfcKey, sample, altered(sampleSignature, 63, 0x01), false},
      {"r and s swapped", rfcKey, sample,
       withS(withR(sampleSignature, toHex(std::span(sampleSignature).subspan(32))),
             toHex(std::span(sampleSignature).first(32))),
       false},
      {"r zero", rfcKey, sample, withR(sampleSignature, zero), false},
      {"s zero", rfcKey, sample, withS(sampleSignature, zero), false},
      {"r the group order", rfcKey, sample, withR(sampleSignature, order), false},
      {"s the group order", rfcKey, sample, withS(sampleSignature, order), false},
      {"r all ones", rfcKey, sample, withR(sampleSignature, std::string(64, 'F')), false},
      {"a key off the curve", offCurve, sample, sampleSignature, false},
      {"a key not uncompressed", compressedTag, sample, sampleSignature, false},
      {"a key that is all zeros", P256PublicKey{0x04}, sample, sampleSignature, false},
  };
  // ECDSA requires r and s to lie from 1 to the group order minus 1, which the zero, order and
  // all-ones cases break. A bad key or signature must still come back as the answer false, not as
  // an error, hence the assertion on has_value before the verdict is compared.
  for (const auto& c : cases) {
    const auto verified = verifyEcdsaP256(c.key, c.digest, c.signature);
    ASSERT_TRUE(verified.has_value()) << c.name << ": " << verified.error().message;
    EXPECT_EQ(*verified, c.valid) << c.name;
  }
}

// The tests' own keys sign through the same system cryptography and verify, each by its own key.
TEST(EcdsaP256, TheTestKeysSignAndVerify) {
  const Sha256Digest digest = sha256Of("a manifest's signed part");
  const P256Signature primary = test::signDigest(test::primaryKey, digest);
  EXPECT_TRUE(verifyEcdsaP256(test::publicKeyOf(test::primaryKey), digest, primary).value());
  // The same digest and signature under the other key must fail, which shows that the result
  // depends on the key passed in.
  EXPECT_FALSE(verifyEcdsaP256(test::publicKeyOf(test::backupKey), digest, primary).value());
}

}  // namespace
}  // namespace zentaria
