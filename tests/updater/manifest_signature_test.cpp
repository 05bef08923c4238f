/*
 * Tests the reader and the writer of the signature file that accompanies a file list. The text has
 * a format line, site lines, an expiry time, a length and a digest, which together form the signed
 * part, followed by the signature lines. One valid sample is built up from shared constants; the
 * accepting test parses it and also reads back what signedPartOf and signatureLineOf produce. The
 * refusing test damages the sample one way at a time and checks the start of the error. No
 * signature is verified here, only the form of the text.
 */
#include "updater/manifest_signature.h"

#include <gtest/gtest.h>

#include <string>

#include "support/results.h"

namespace zentaria {
namespace {

using namespace std::chrono;

const std::string digest(64, 'a');
const std::string id = "0123456789abcdef";
// Base64 turns 4 characters into 3 bytes: 88 characters make 22 groups, or 66 bytes, less 2 for
// the padding, which leaves 64.
const std::string rs = std::string(86, 'A') + "==";  // 64 zero bytes
const std::string site = "https://updates.zentaria.example/game";
// Uses site and digest, so it must stay below them: globals in one file are initialised in the
// order they are defined. It has five lines and ends with a line feed, so a signature line can be
// appended directly.
const std::string head =
    "zentaria-filelist-sig 2\nsite " + site + "\nexpires 2027-03-01T00:00:00Z\nlength 18342\nsha256 " + digest + "\n";
// The smallest valid file: six lines, with one site and one signature. The line numbers expected
// further down count from this layout.
const std::string good = head + "sig " + id + " " + rs + "\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(ManifestSignature, ReadsTheFileAndItsSignedPart) {
  const auto read = parseManifestSignature(good + "sig fedcba9876543210 " + rs + "\n");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  // The signed part stops before the first signature line, so adding a second signature does not
  // change the bytes that are signed.
  EXPECT_EQ(read->signedPart, head);
  EXPECT_EQ(read->sites, std::vector<std::string>{site});
  EXPECT_EQ(read->expires, sys_days(2027y / March / 1));
  EXPECT_EQ(read->expiresText, "2027-03-01T00:00:00Z");
  EXPECT_EQ(read->length, 18342U);
  EXPECT_EQ(read->sha256, digest);
  ASSERT_EQ(read->signatures.size(), 2U);
  // Each pair of hex digits becomes one byte, in reading order: "01" is the first byte and "ef"
  // the eighth.
  EXPECT_EQ(read->signatures[0].keyId, (KeyId{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}));
  EXPECT_EQ(read->signatures[1].keyId[0], 0xfe);

  // What the writer makes, the reader reads back.
  const sys_seconds when = sys_days(2028y / February / 29) + 23h + 59min + 58s;
  // Two sites, one with a port and a query, must come back complete and in the same order.
  const std::vector<std::string> sites{"http://a.example/g", "https://b.example:8443/g?x=1"};
  // The braces zero-initialise the key id and the signature: the reader checks their form, not
  // whether the signature is genuine. Length 0 is covered as the lowest value.
  const std::string made = signedPartOf(sites, when, 0, digest) + signatureLineOf(KeyId{}, P256Signature{});
  const auto back = parseManifestSignature(made);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(back->sites, sites);
  EXPECT_EQ(back->expires, when);
  // A leap day with non-zero hours, minutes and seconds shows that each field survives the trip
  // through text.
  EXPECT_EQ(back->expiresText, "2028-02-29T23:59:58Z");
  EXPECT_EQ(back->length, 0U);

  // The last second of year 9999 is a time like any other.
  const auto late = parseManifestSignature(replaced(good, "2027-03-01T00:00:00Z", "9999-12-31T23:59:59Z"));
  ASSERT_TRUE(late.has_value()) << late.error().message;
  EXPECT_EQ(late->expires, sys_days(9999y / December / 31) + 23h + 59min + 59s);
}

// Strict reading: each a file that must be refused, and the start of why.
TEST(ManifestSignature, RefusesEveryOtherForm) {
  // The same signature line that ends the sample. Adding it three more times makes four, one over
  // the limit of 3.
  const std::string sig = "sig " + id + " " + rs + "\n";
  const struct {
    std::string file;
    std::string why;
  } cases[] = {
      {"", "the signature file is empty"},
      {"<html><body>404</body></html>\n", "line 1: not \"zentaria-filelist-sig 2\""},
      {std::string(5 * 1024, 'x'), "the signature file is larger than 4096 bytes"},
      {replaced(good, "\n", "\r\n"), "the signature file has a carriage return"},
      {"\xEF\xBB\xBF" + good, "the signature file starts with a byte-order mark"},
      {good.substr(0, good.size() - 1), "the signature file's last line has no line feed"},
      {head, "the signature file has 5 lines"},
      {good + "\n", "line 7"},        // a blank line
      {head + "\n" + sig, "line 6"},  // a blank line before the signature
      {good + sig + sig + sig, "the signature file has more than 3 sig lines"},
      {replaced(good, "zentaria-filelist-sig 2", "zentaria-filelist-sig 3"), "line 1"},
      // the former format, which named no site
      {replaced(replaced(good, "zentaria-filelist-sig 2", "zentaria-filelist-sig 1"), "site " + site + "\n", ""),
       "line 1: format 1, which names no site"},
      {replaced(good, "site " + site + "\n", ""), "the signature file has 5 lines"},
      {replaced(good, "site " + site + "\n", "") + sig, "line 2: not \"site\""},
      {replaced(good, "site " + site, "site"), "line 2"},
      {replaced(good, "site " + site, "site "), "line 2"},
      {replaced(good, "site " + site, "site http://a b"), "line 2"},
      {replaced(good, "site " + site, "Site " + site), "line 2"},
      {replaced(good, "site " + site + "\n",
                [] {
                  std::string nine;
                  for (int i = 0; i < 9; ++i) nine += "site " + site + "\n";
                  return nine;
                }()),
       "line 10: more than 8 site lines"},
      {replaced(good, "expires", "Expires"), "line 3"},
      {replaced(good, "00:00:00Z", "00:00:00"), "line 3"},
      {replaced(good, "00:00:00Z", "00:00:00+00:00"), "line 3"},
      {replaced(good, "T00", "t00"), "line 3"},
      {replaced(good, "2027-03-01", "2027-02-29"), "line 3"},
      {replaced(good, "00:00:00Z", "24:00:00Z"), "line 3"},
      {replaced(good, "00:00:00Z", "00:00:60Z"), "line 3"},
      {replaced(good, "2027-03-01", "10000-03-01"), "line 3"},
      {replaced(good, "length 18342", "length 018342"), "line 4"},
      {replaced(good, "length 18342", "length -1"), "line 4"},
      {replaced(good, "length 18342", "length 18446744073709551616"), "line 4"},
      {replaced(good, "length 18342", "length  18342"), "line 4"},
      {replaced(good, digest, std::string(64, 'A')), "line 5"},
      {replaced(good, digest, std::string(63, 'a')), "line 5"},
      {replaced(good, id, "0123456789ABCDEF"), "line 6"},
      {replaced(good, rs, std::string(84, 'A') + "=="), "line 6"},   // 63 bytes
      {replaced(good, rs, std::string(85, 'A') + "B=="), "line 6"},  // not the canonical spelling
      {replaced(good, "\nsig ", "\nsig  "), "line 6"},
      // lines duplicated or out of their order
      {replaced(good, "length 18342\n", "length 18342\nlength 18342\n"), "line 5"},
      {replaced(replaced(good, "expires 2027-03-01T00:00:00Z\n", ""), "length 18342\n",
                "length 18342\nexpires 2027-03-01T00:00:00Z\n"),
       "line 3"},
      {replaced(good, "site " + site + "\nexpires 2027-03-01T00:00:00Z\n",
                "expires 2027-03-01T00:00:00Z\nsite " + site + "\n"),
       "line 2"},
      {sig + head, "line 1"},
      {replaced(good, "zentaria", "zentar\xC4\xB1"), "the signature file holds a byte that is no printable ASCII"},
  };
  for (const auto& c : cases) {
    const auto read = parseManifestSignature(c.file);
    ASSERT_FALSE(read.has_value()) << c.file;
    // Only the start is compared, so a row may give just the line number where that is enough; the
    // full message is printed on a mismatch.
    EXPECT_TRUE(read.error().message.starts_with(c.why)) << c.file << "\n -> " << read.error().message;
  }
}

}  // namespace
}  // namespace zentaria
