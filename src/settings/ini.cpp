#include "settings/ini.h"

#include <algorithm>
#include <optional>

#include "core/ascii.h"
#include "core/whole_file.h"

namespace zentaria {
namespace {

constexpr std::string_view defaultSection = "DEFAULT";
constexpr int maxReferenceRounds = 99;

// What the format counts as blank around keys, values and continuation lines.
constexpr std::string_view blanks = " \t\r\v\f";

std::string_view skipByteOrderMark(std::string_view text) {
  for (std::string_view mark :
       {std::string_view("\xEF\xBB\xBF"), std::string_view("\xFE\xFF"), std::string_view("\xFF\xFE")}) {
    if (text.starts_with(mark)) return text.substr(mark.size());
  }
  return text;
}

// Hands out the lines of a text one at a time, without their LF or CR LF, counting from 1.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}

  std::optional<std::string_view> next() {
    if (done_) return std::nullopt;
    ++number_;
    const std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    if (end == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(end + 1);
      // A final line feed ends the last line; it does not start an empty one.
      done_ = rest_.empty();
    }
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }

  int number() const { return number_; }

 private:
  std::string_view rest_;
  int number_ = 0;
  bool done_ = false;
};

std::unexpected<Error> lineError(int line, std::string_view what) {
  return fail("line " + std::to_string(line) + ": " + std::string(what));
}

// A value opened by a backtick or by three double quotes: everything up to the last closing
// quote, as written, continued over the following lines (joined by line feeds) until one holds it.
[[nodiscard]] Result<std::string> readRawValue(std::string_view quote, std::string_view afterOpening,
                                               LineReader& lines) {
  const int openedOn = lines.number();
  if (const std::size_t close = afterOpening.rfind(quote); close != std::string_view::npos) {
    return std::string(afterOpening.substr(0, close));
  }
  std::string value(afterOpening);
  while (const auto line = lines.next()) {
    value.push_back('\n');
    const std::size_t close = line->rfind(quote);
    if (close != std::string_view::npos) return value.append(line->substr(0, close));
    value.append(*line);
  }
  return lineError(openedOn, "value opened with " + std::string(quote) + " is never closed");
}

// A value whose trimmed text ends in a backslash: joined with the following trimmed lines while
// the joined text ends in one; a blank line or the end of the file ends it.
std::string readContinuedValue(std::string_view first, LineReader& lines) {
  std::string value(first.substr(0, first.size() - 1));
  while (const auto line = lines.next()) {
    const std::string_view part = trim(*line, blanks);
    if (part.empty()) break;
    value.append(part);
    if (!value.ends_with('\\')) break;
    value.pop_back();
  }
  return value;
}

// A one-line value: an inline comment cut off, then one pair of surrounding quotes removed when
// that quote occurs nowhere else in the value.
std::string readPlainValue(std::string_view value) {
  if (const std::size_t comment = value.find_first_of("#;"); comment != std::string_view::npos) {
    value = trimRight(value.substr(0, comment), blanks);
  }
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front() &&
      std::count(value.begin(), value.end(), value.front()) == 2) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

[[nodiscard]] Result<std::string> readValue(std::string_view text, LineReader& lines) {
  if (text.starts_with('`')) return readRawValue("`", text.substr(1), lines);
  if (text.starts_with("\"\"\"")) return readRawValue("\"\"\"", text.substr(3), lines);
  if (text.ends_with('\\')) return readContinuedValue(text, lines);
  return readPlainValue(text);
}

// The leftmost "%(name)s" in `text` (name: one or more characters other than ')').
struct Reference {
  std::size_t position;
  std::size_t length;
  std::string_view name;
};

std::optional<Reference> findReference(std::string_view text) {
  std::size_t open = text.find("%(");
  while (open != std::string_view::npos) {
    const std::size_t close = text.find(')', open + 2);
    if (close == std::string_view::npos) return std::nullopt;
    if (close > open + 2 && close + 1 < text.size() && text[close + 1] == 's') {
      return Reference{open, close + 2 - open, text.substr(open + 2, close - open - 2)};
    }
    // Every "%(" before `close` shares that ')' and fails the same way.
    open = text.find("%(", close + 1);
  }
  return std::nullopt;
}

// `text` with every occurrence of `from` replaced by `to`, or nothing if it would exceed `limit`.
std::optional<std::string> replaceAll(std::string_view text, std::string_view from, std::string_view to,
                                      std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t p = text.find(from); p != std::string_view::npos; p = text.find(from, p + from.size())) ++count;
  const std::size_t size = text.size() - count * from.size();
  if (!to.empty() && count > (limit - std::min(size, limit)) / to.size()) return std::nullopt;

  std::string result;
  result.reserve(size + count * to.size());
  std::size_t start = 0;
  for (std::size_t p = text.find(from); p != std::string_view::npos; p = text.find(from, start)) {
    result.append(text.substr(start, p - start)).append(to);
    start = p + from.size();
  }
  result.append(text.substr(start));
  if (result.size() > limit) return std::nullopt;
  return result;
}

}  // namespace

Result<IniDocument> IniDocument::parse(std::string_view bytes) {
  IniDocument document;
  Section* section = &document.sections_[std::string(defaultSection)];
  LineReader lines(skipByteOrderMark(bytes));

  while (const auto rawLine = lines.next()) {
    const std::string_view line = trimLeft(*rawLine, blanks);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    if (line.front() == '[') {
      const std::size_t close = line.rfind(']');
      if (close == std::string_view::npos) return lineError(lines.number(), "section header without ']'");
      if (close == 1) return lineError(lines.number(), "section header with an empty name");
      section = &document.sections_[std::string(line.substr(1, close - 1))];
      continue;
    }

    const std::size_t separator = line.find_first_of("=:");
    if (separator == std::string_view::npos) {
      return lineError(lines.number(), "neither '=' nor ':' in a line that is not a section header or a comment");
    }
    const std::string_view key = trimRight(line.substr(0, separator), blanks);
    if (key.empty()) return lineError(lines.number(), std::string("no key before '") + line[separator] + "'");

    const int keyLine = lines.number();
    auto value = readValue(trim(line.substr(separator + 1), blanks), lines);
    if (!value) return std::unexpected(std::move(value.error()));
    (*section)[std::string(key)] = Entry{std::move(*value), keyLine};
  }
  return document;
}

const IniDocument::Entry* IniDocument::find(const Section& section, std::string_view key) const {
  const auto it = section.find(key);
  return it == section.end() ? nullptr : &it->second;
}

Result<std::string> IniDocument::value(std::string_view sectionName, std::string_view key) const {
  const auto section = sections_.find(sectionName);
  if (section == sections_.end()) return std::string();
  const Entry* entry = find(section->second, key);
  if (entry == nullptr) return std::string();

  const Section& defaults = sections_.find(defaultSection)->second;
  std::string value = entry->value;
  for (int round = 0; round < maxReferenceRounds; ++round) {
    const auto reference = findReference(value);
    if (!reference) break;
    const Entry* target = find(section->second, reference->name);
    if (target == nullptr) target = find(defaults, reference->name);
    if (target == nullptr) break;

    const std::string pattern = value.substr(reference->position, reference->length);
    auto replaced = replaceAll(value, pattern, target->value, maxResolvedValueSize);
    if (!replaced) {
      return lineError(entry->line, "the value of " + std::string(key) + " grows beyond " +
                                        std::to_string(maxResolvedValueSize) + " bytes through its references");
    }
    value = std::move(*replaced);
  }
  return value;
}

Result<IniDocument> readIniFile(const std::string& path) {
  auto bytes = readWholeFile(path, maxIniFileSize);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return IniDocument::parse(*bytes);
}

}  // namespace zentaria
