/*
 * Tests the steps by which a signature file vouches for a manifest. checkSignatureFile takes the
 * file's text, the trusted keys, a clock reading and the manifest's URL, and returns the length
 * and SHA-256 that were signed; checkSignedManifest then compares these with the manifest actually
 * received. A separate check refuses a decoded list that has an entry without a digest. The
 * signature files are built at run time with the test keys over the shared constants below, and
 * refusals are compared as whole messages, so rewording an error breaks these tests.
 */
#include "updater/manifest_trust.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base64.h"
#include "core/hex.h"
#include "support/results.h"
#include "support/test_keys.h"
#include "updater/manifest.h"

namespace zentaria {
namespace {

using namespace std::chrono;

// The digests made from this text cover its exact bytes, so its layout matters as much as its JSON
// meaning. The 64 b's only have the form of a SHA-256; no file is hashed to match them.
const std::string manifest =
    R"({"files":[{"name":"a","path":"a","url":"http://u/a","sha256":")" + std::string(64, 'b') + R"("}]})";
// strangerKey is left out on purpose: the tests use it for signatures that are genuine but must
// not count.
const ManifestTrust trust{{test::publicKeyOf(test::primaryKey), test::publicKeyOf(test::backupKey)}};
const std::string refused = "filelist imzası doğrulanamadı: ";
const std::string site = "https://updates.zentaria.example/game";
const std::string manifestURL = site + "/filelist.json";

// A key must survive the trip through base64 unchanged, and its id is the first 8 bytes of the
// SHA-256 of its raw bytes, so 16 hex digits.
TEST(ManifestTrust, KeysAndTheirIds) {
  const P256PublicKey key = test::publicKeyOf(test::primaryKey);
  EXPECT_EQ(publicKeyFromBase64(toBase64(key)), key);
  const Sha256Digest digest = sha256Of(std::string(key.begin(), key.end()));
  EXPECT_EQ(toHex(keyIdOf(key)), toHex(std::span(digest).first(8)));
  // The first 64 bytes encode to valid base64 but decode to too short a key; the next line covers
  // text that is not base64 at all.
  EXPECT_FALSE(publicKeyFromBase64(toBase64(std::span(key).first(64))).has_value());
  EXPECT_FALSE(publicKeyFromBase64("not base64").has_value());
  EXPECT_TRUE(builtInTrust().keys.empty());  // the tests' build sets no publisher key
}

// Accepted: a signature by either trusted key, also after lines by keys that are not trusted.
TEST(ManifestTrust, AcceptsOneValidSignatureByATrustedKey) {
  const sys_seconds expires = test::tomorrow();
  for (const auto& keys : {std::initializer_list<const test::TestKey*>{&test::primaryKey},
                           std::initializer_list<const test::TestKey*>{&test::backupKey},
                           std::initializer_list<const test::TestKey*>{&test::strangerKey, &test::backupKey}}) {
    const std::string file = test::signatureFile(manifest, site, expires, keys);
    const auto checked = checkSignatureFile(file, trust, system_clock::now(), manifestURL);
    // Stops here on failure, since the lines below read through checked.
    ASSERT_TRUE(checked.has_value()) << checked.error().message;
    EXPECT_EQ(checked->length, manifest.size());
    EXPECT_EQ(checked->sha256, toHex(sha256Of(manifest)));
    EXPECT_TRUE(checkSignedManifest(*checked, manifest.size(), toHex(sha256Of(manifest))).has_value());
  }
}

TEST(ManifestTrust, RefusesWhatNoTrustedKeySigned) {
  const sys_seconds expires = test::tomorrow();
  const std::string good = test::signatureFile(manifest, site, expires, {&test::primaryKey});
  const auto withLine = [&good](std::size_t line, const std::string& text) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < line; ++i) at = good.find('\n', at) + 1;
    std::string file = good;
    file.replace(at, file.find('\n', at) - at, text);
    return file;
  };
  std::string flipped = good;
  // Choosing B only when the character is already A makes sure it changes, and both are base64
  // letters, so the line still parses and the refusal comes from the verification.
  flipped[flipped.size() - 10] = flipped[flipped.size() - 10] == 'A' ? 'B' : 'A';  // a bit of s
  const std::string noValid = refused + "no valid signature by a key this launcher trusts";
  // The edited site also differs from manifestURL, yet the expected error is about the signature:
  // signatures are verified before the site is compared. In the key id case the stranger's
  // signature over the same signed part is genuine, but carrying the primary key's id does not
  // make it verify with that key.
  const struct {
    const char* name;
    std::string file;
    std::string error;
  } cases[] = {
      {"by a key not trusted", test::signatureFile(manifest, site, expires, {&test::strangerKey}), noValid},
      {"a flipped bit in the signature", flipped, noValid},
      {"the site edited under the old signature", withLine(1, "site https://evil.example/game"), noValid},
      {"the expiry edited under the old signature", withLine(2, "expires 2099-01-01T00:00:00Z"), noValid},
      {"the length edited", withLine(3, "length 1"), noValid},
      {"the trusted key's id on another key's signature",
       withLine(5,
                "sig " + toHex(keyIdOf(test::publicKeyOf(test::primaryKey))) + " " +
                    toBase64(test::signDigest(test::strangerKey, sha256Of(parseManifestSignature(good)->signedPart)))),
       noValid},
      {"a broken file", good.substr(0, good.find('\n') + 1),
       refused + "the signature file has 1 lines, not at least 6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::errorOf(checkSignatureFile(c.file, trust, system_clock::now(), manifestURL)), c.error) << c.name;
  }
}

// The signature is good until its expiry, not at it: equal to now or a second ago is expired.
TEST(ManifestTrust, RefusesAnExpiredSignatureWithItsDate) {
  // Expiry is written in whole seconds, so the clock is cut to match and the same reading is
  // passed to the check; a fresh reading could tick past the boundary being tested.
  const sys_seconds now = floor<seconds>(system_clock::now());
  for (const sys_seconds expires : {now, now - 1s}) {
    const std::string file = test::signatureFile(manifest, site, expires, {&test::primaryKey});
    EXPECT_EQ(test::errorOf(checkSignatureFile(file, trust, now, manifestURL)),
              refused + "the signature expired at " + utcTimeText(expires) + " (this computer's clock says " +
                  utcTimeText(now) + ")");
  }
  // The other side of the boundary: one second left is enough.
  const std::string file = test::signatureFile(manifest, site, now + 1s, {&test::primaryKey});
  EXPECT_TRUE(checkSignatureFile(file, trust, now, manifestURL).has_value());
}

// A signature holds on the sites it names, however their addresses are spelled, and on no other:
// a staging site's signed manifest served by the live site is refused there, naming both.
TEST(ManifestTrust, ASignatureHoldsOnlyOnTheSitesItNames) {
  const std::string file = test::signatureFile(manifest, site, test::tomorrow(), {&test::primaryKey});
  // Letter case in the scheme and host and an explicit default port make no difference.
  for (const std::string& same : {manifestURL, std::string("HTTPS://Updates.Zentaria.Example/game/filelist.json"),
                                  std::string("https://updates.zentaria.example:443/game/filelist.json")}) {
    EXPECT_TRUE(checkSignatureFile(file, trust, system_clock::now(), same).has_value()) << same;
  }
  // Each base differs from the signed site in one respect: host, scheme, port, a trailing slash,
  // letter case in the path, or a query. The error repeats the base as the launcher has it.
  const struct {
    std::string base;  // the launcher's BaseURL
  } others[] = {{"https://live.zentaria.example/game"},         {"http://updates.zentaria.example/game"},
                {"https://updates.zentaria.example:8443/game"}, {"https://updates.zentaria.example/game/"},
                {"https://updates.zentaria.example/Game"},      {"https://updates.zentaria.example/game?v=2"}};
  for (const auto& other : others) {
    EXPECT_EQ(test::errorOf(checkSignatureFile(file, trust, system_clock::now(), other.base + "/filelist.json")),
              refused + "the signature is for " + site + ", not for this launcher's site " + other.base)
        << other.base;
  }

  // A site served under several addresses is signed for each.
  std::string both = signedPartOf({site, "http://mirror.zentaria.example/g"}, test::tomorrow(), manifest.size(),
                                  toHex(sha256Of(manifest)));
  // The digest is taken from the signed part alone, before the signature line is appended to it.
  both +=
      signatureLineOf(keyIdOf(test::publicKeyOf(test::primaryKey)), test::signDigest(test::primaryKey, sha256Of(both)));
  for (const std::string& base : {site, std::string("http://mirror.zentaria.example/g")}) {
    EXPECT_TRUE(checkSignatureFile(both, trust, system_clock::now(), base + "/filelist.json").has_value()) << base;
  }
  // The refusal lists the signed sites in the order they were signed.
  EXPECT_EQ(test::errorOf(checkSignatureFile(both, trust, system_clock::now(), "http://else.example/filelist.json")),
            refused + "the signature is for " + site +
                ", http://mirror.zentaria.example/g, not for this launcher's site http://else.example");
}

// Expiry is compared in whole seconds: a date past what the clock's nanoseconds hold (2262) is
// later than now, not an overflow.
TEST(ManifestTrust, AnExpiryUpTo9999IsLaterThanNow) {
  // The sum is computed in seconds, so building the date does not overflow either.
  const sys_seconds last = sys_days(9999y / December / 31) + 23h + 59min + 59s;
  const std::string file = test::signatureFile(manifest, site, last, {&test::primaryKey});
  const auto checked = checkSignatureFile(file, trust, system_clock::now(), manifestURL);
  ASSERT_TRUE(checked.has_value()) << checked.error().message;
  EXPECT_EQ(checked->expiresText, "9999-12-31T23:59:59Z");
}

TEST(ManifestTrust, TheManifestMustBeTheSignedOne) {
  const auto signature = checkSignatureFile(test::signatureFile(manifest, site, test::tomorrow(), {&test::primaryKey}),
                                            trust, system_clock::now(), manifestURL);
  ASSERT_TRUE(signature.has_value());
  std::string changed = manifest;
  // Turns the n of "name" into an o: the length stays the same, so only the digest can give the
  // change away.
  changed[12] ^= 1;
  EXPECT_EQ(test::errorOf(checkSignedManifest(*signature, changed.size(), toHex(sha256Of(changed)))),
            refused + "the manifest's SHA-256 is not the one the signature is for");
  // Both length and digest are wrong here, and the length is reported, so it is compared first.
  EXPECT_EQ(test::errorOf(checkSignedManifest(*signature, manifest.size() + 2, toHex(sha256Of(manifest + "{}")))),
            refused + "the manifest is " + std::to_string(manifest.size() + 2) + " bytes, the signature is for " +
                std::to_string(manifest.size()));
}

TEST(ManifestTrust, EveryEntryOfASignedManifestNeedsADigest) {
  FileListDecoder decoder;
  // The first entry's "ab" is no full SHA-256 but passes: this check asks only whether a digest is
  // present. Entries are counted from 0, so the second is files[1].
  ASSERT_TRUE(decoder.write(R"({"files":[{"name":"a","sha256":"ab"},{"name":"Harita","path":"m.pak"}]})").has_value());
  const auto list = decoder.finish();
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(test::errorOf(checkEveryEntryHasDigest(*list)),
            refused + "files[1] (Harita) has no sha256, so nothing would check its file");
}

}  // namespace
}  // namespace zentaria
