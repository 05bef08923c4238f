/*
 * Turns the bytes of a signature file into a ManifestSignature, and writes the same text from its
 * parts. The reader first checks the file as a whole (size, bytes, last line feed), then splits it
 * into lines and walks them with one cursor, so that a step can index what earlier steps have
 * shown to exist. A writer joins signedPartOf and one signatureLineOf per key; signedPartOf has to
 * give, byte for byte, what the reader cuts out as signedPart, because the signatures cover
 * exactly those bytes.
 */
#include "updater/manifest_signature.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "core/base64.h"
#include "core/hex.h"

namespace zentaria {
namespace {

constexpr std::string_view header = "zentaria-filelist-sig 2";
constexpr std::string_view formerHeader = "zentaria-filelist-sig 1";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of `text` when it is `count` decimal digits.
bool digits(std::string_view text, std::size_t count, int& value) {
  // The callers ask for two or four digits, so the sum below stays far within an int.
  if (text.size() != count || !std::all_of(text.begin(), text.end(), isDigit)) return false;
  value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return true;
}

// "YYYY-MM-DDTHH:MM:SSZ" as a time; false for any other form or a date or time that does not exist.
bool parseUtcTime(std::string_view text, std::chrono::sys_seconds& time) {
  // The length is tested first, which keeps the fixed indexes here and the substr calls below in
  // range.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      text[19] != 'Z') {
    return false;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(text.substr(0, 4), 4, year) || !digits(text.substr(5, 2), 2, month) ||
      !digits(text.substr(8, 2), 2, day) || !digits(text.substr(11, 2), 2, hour) ||
      !digits(text.substr(14, 2), 2, minute) || !digits(text.substr(17, 2), 2, second)) {
    return false;
  }
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // Must come before the conversion to sys_days, which would turn 2027-02-29 into 1 March instead
  // of refusing it. A leap second (":60") is refused too.
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return false;
  time = std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
         std::chrono::seconds(second);
  return true;
}

// `line` counts from 1, so a caller holding an index into the lines adds 1.
std::unexpected<Error> badLine(std::size_t line, std::string_view why) {
  return fail("line " + std::to_string(line) + ": " + std::string(why));
}

}  // namespace

Result<ManifestSignature> parseManifestSignature(std::string_view file) {
  if (file.size() > maxSignatureFileSize) {
    return fail("the signature file is larger than " + std::to_string(maxSignatureFileSize) + " bytes");
  }
  // Keeps file.back() below defined. The byte-order mark would fail the byte loop as well; testing
  // it here gives it a message of its own.
  if (file.empty()) return fail("the signature file is empty");
  if (file.starts_with("\xEF\xBB\xBF")) return fail("the signature file starts with a byte-order mark");
  for (const char c : file) {
    // Where char is signed, a byte from 0x80 up is negative; as unsigned it falls under the upper
    // bound. Tabs and DEL are refused as well.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') return fail("the signature file has a carriage return: its lines must end in a line feed alone");
    if (byte >= 0x7F || (byte < 0x20 && c != '\n'))
      return fail("the signature file holds a byte that is no printable ASCII");
  }
  // With a line feed at the very end, the find below succeeds for each line, and the text after
  // the last one is empty.
  if (file.back() != '\n') return fail("the signature file's last line has no line feed");

  std::vector<std::string_view> lines;
  // The lines are views into `file`, which the cut of signedPart relies on. A blank line stays as
  // an empty view ("a\n\nb\n" gives "a", "" and "b"), so the checks below meet it and refuse it.
  for (std::size_t start = 0; start < file.size();) {
    const std::size_t end = file.find('\n', start);
    lines.push_back(file.substr(start, end - start));
    start = end + 1;
  }
  ManifestSignature signature;
  if (lines[0] == formerHeader) {
    return badLine(1, "format 1, which names no site: sign the manifest again with this version's zentaria-mkmanifest");
  }
  if (lines[0] != header) return badLine(1, "not \"" + std::string(header) + "\"");
  if (lines.size() < 6) {
    return fail("the signature file has " + std::to_string(lines.size()) + " lines, not at least 6");
  }
  std::size_t at = 1;  // the line read next
  for (; at < lines.size() && lines[at].starts_with("site "); ++at) {
    const std::string_view site = lines[at].substr(5);
    if (site.empty() || site.find(' ') != std::string_view::npos) {
      return badLine(at + 1, "not \"site\" and a base address without blanks");
    }
    if (signature.sites.size() == maxSignatureSites) {
      return badLine(at + 1, "more than " + std::to_string(maxSignatureSites) + " site lines");
    }
    signature.sites.emplace_back(site);
  }
  if (signature.sites.empty()) return badLine(2, "not \"site\" and the base address the manifest was made for");
  // `at` is now the first line after the sites, and expires, length, sha256 and one sig must
  // follow: with two sites `at` is 3, so 7 lines are needed. This makes the next three lines safe
  // to index.
  if (lines.size() < at + 4) {
    return fail("the signature file has " + std::to_string(lines.size()) + " lines, not at least " +
                std::to_string(at + 4));
  }
  if (lines.size() > at + 3 + maxSignatureLines) {
    return fail("the signature file has more than " + std::to_string(maxSignatureLines) + " sig lines");
  }
  if (!lines[at].starts_with("expires ") || !parseUtcTime(lines[at].substr(8), signature.expires)) {
    return badLine(at + 1, "not \"expires\" and a UTC time such as 2027-03-01T00:00:00Z");
  }
  signature.expiresText = std::string(lines[at].substr(8));
  ++at;
  // A line without the prefix becomes an empty value, so that one test below refuses both a wrong
  // key and a missing number.
  const std::string_view length = lines[at].starts_with("length ") ? lines[at].substr(7) : std::string_view();
  const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), signature.length);
  // from_chars stops at the first character it cannot use, so "18342x" is caught by `end` and a
  // number past 64 bits by `error`. Refusing "018342" leaves each length a single spelling, the
  // one signedPartOf writes.
  if (length.empty() || !std::all_of(length.begin(), length.end(), isDigit) ||
      (length.size() > 1 && length[0] == '0') || error != std::errc() || end != length.data() + length.size()) {
    return badLine(at + 1, "not \"length\" and a number of bytes");
  }
  ++at;
  if (!lines[at].starts_with("sha256 ") || !isLowerHex(lines[at].substr(7), 32)) {
    return badLine(at + 1, "not \"sha256\" and 64 lower-case hex digits");
  }
  signature.sha256 = std::string(lines[at].substr(7));
  // The offset of this line's end in `file`, plus 1 for its line feed. The bytes are copied as
  // received, not rebuilt from the parsed values, since those are what was signed.
  signature.signedPart = std::string(file.substr(0, lines[at].data() + lines[at].size() + 1 - file.data()));
  ++at;

  for (std::size_t i = at; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // The size test guards index 20. A line of exactly 21 characters passes with an empty
    // signature, which the test for 64 bytes then refuses.
    if (!line.starts_with("sig ") || line.size() < 4 + 16 + 1 || line[4 + 16] != ' ') {
      return badLine(i + 1, "not \"sig\", a key id of 16 lower-case hex digits and a signature");
    }
    const auto id = isLowerHex(line.substr(4, 16), 8) ? fromHex(line.substr(4, 16)) : std::nullopt;
    if (!id) return badLine(i + 1, "the key id is not 16 lower-case hex digits");
    const auto rs = fromBase64(line.substr(4 + 16 + 1));
    if (!rs || rs->size() != 64) return badLine(i + 1, "the signature is not the base64 of 64 bytes");
    SignatureLine entry;
    std::copy(id->begin(), id->end(), entry.keyId.begin());
    std::copy(rs->begin(), rs->end(), entry.signature.begin());
    signature.signatures.push_back(entry);
  }
  return signature;
}

std::string utcTimeText(std::chrono::sys_seconds time) {
  // floor, not a cast, which would round toward zero: one second before 1970 is then day -1 at
  // 23:59:59, not a negative clock time.
  const auto days = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date(days);
  const std::chrono::hh_mm_ss clock(time - days);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

// Checks none of its values: a site with a blank or a digest in upper case gives text that
// parseManifestSignature refuses. Line feeds go before each later line, and the last append closes
// the sha256 line, whose line feed is signed too.
std::string signedPartOf(const std::vector<std::string>& sites, std::chrono::sys_seconds expires, std::uint64_t length,
                         std::string_view sha256) {
  std::string part(header);
  for (const std::string& site : sites) part.append("\nsite ").append(site);
  part.append("\nexpires ").append(utcTimeText(expires));
  part.append("\nlength ").append(std::to_string(length));
  part.append("\nsha256 ").append(sha256).append("\n");
  return part;
}

std::string signatureLineOf(const KeyId& keyId, const P256Signature& signature) {
  return "sig " + toHex(keyId) + " " + toBase64(signature) + "\n";
}

}  // namespace zentaria
