#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "core/error.h"

namespace zentaria {

// A parsed INI file in the launcher's dialect.
//
// The dialect: the bytes are UTF-8 text with LF or CR LF line ends; a leading byte-order mark
// (EF BB BF, FE FF or FF FE) is skipped and the rest is not converted. Leading blanks are ignored,
// blank lines skipped, lines starting with '#' or ';' are comments. "[name]" opens a section whose
// name is everything up to the last ']' on the line, taken literally; a header seen twice names
// one section; keys above the first header belong to "DEFAULT". Any other line is "key = value"
// split at the first '=' or ':', both sides trimmed. A value ending in a backslash continues on
// the next line (trimmed, appended as is, never read as a key line) until the joined value no
// longer ends in one or a blank line or the end of the file comes. Otherwise '#' or ';' starts an
// inline comment, and one pair of surrounding quotes is removed when that quote occurs nowhere
// else. A value starting with a backtick or three double quotes runs, as written, to the last such
// quote, over several lines if it does not close on its own. A later duplicate key wins.
//
// Values are returned with "%(name)s" references resolved: the name is looked up in the same
// section, then in "DEFAULT", for at most 99 rounds; a name found nowhere stops the resolution
// and stays as written.
//
// Immutable once parsed; safe to read from several threads.
class IniDocument {
 public:
  // Resolution never lets a value grow beyond this many bytes; a file whose references would
  // do so is unreadable rather than a way to exhaust memory.
  static constexpr std::size_t maxResolvedValueSize = std::size_t{1} << 20;

  // Parses `bytes`. A malformed file fails with a message that names the line and the fault,
  // for example "line 3: section header without ']'".
  [[nodiscard]] static Result<IniDocument> parse(std::string_view bytes);

  // The value of `key` in `section`, references resolved; empty when the section or the key is
  // missing (the "DEFAULT" section is consulted only for references). Fails only when resolving
  // the references would exceed `maxResolvedValueSize`.
  [[nodiscard]] Result<std::string> value(std::string_view section, std::string_view key) const;

 private:
  struct Entry {
    std::string value;
    int line = 0;
  };
  using Section = std::map<std::string, Entry, std::less<>>;

  const Entry* find(const Section& section, std::string_view key) const;

  std::map<std::string, Section, std::less<>> sections_;
};

// The most a settings file may hold; a few hundred bytes is usual.
inline constexpr std::size_t maxIniFileSize = std::size_t{1} << 20;

// Reads the whole file at `path` and parses it. Fails with what went wrong: the file could not be
// opened or read ("open launcher.ini: No such file or directory"), is larger than maxIniFileSize
// ("read launcher.ini: larger than 1048576 bytes") or is malformed (as parse).
[[nodiscard]] Result<IniDocument> readIniFile(const std::string& path);

}  // namespace zentaria
