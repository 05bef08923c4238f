#include "updater/write_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentaria {
namespace {

constexpr std::uint64_t a = 1;
constexpr std::uint64_t b = 2;

// Which verdicts a run of writes leaves standing: one on the file written, begun before the
// write ended, is spoiled; one on another file stands; one on a file that could not be read is
// spoiled by any write; a write of a file the system did not name spoils every verdict before it.
TEST(WriteLog, AWriteSpoilsOnlyTheVerdictsItCanChange) {
  struct Write {
    std::optional<std::uint64_t> file;
    std::uint32_t endedAt;
  };
  const struct {
    std::string what;
    std::vector<Write> writes;
    std::uint32_t begun;
    std::optional<std::uint64_t> file;
    bool good;
  } cases[] = {
      {"no write", {}, 0, a, true},
      {"no write, file unreadable", {}, 0, std::nullopt, true},
      {"its file written after it began", {{a, 2}}, 1, a, false},
      {"its file written before it began", {{a, 2}}, 2, a, true},
      {"another file written", {{b, 2}}, 1, a, true},
      {"its file written, then another", {{a, 2}, {b, 4}}, 3, a, true},
      {"its file written twice, the second after it began", {{a, 2}, {a, 4}}, 3, a, false},
      {"unreadable, any write after it began", {{b, 2}}, 1, std::nullopt, false},
      {"unreadable, the write before it began", {{b, 2}}, 2, std::nullopt, true},
      {"a file not named written after it began", {{std::nullopt, 2}}, 1, a, false},
      {"a file not named written before it began", {{std::nullopt, 2}}, 3, a, true},
      {"a file not named, then another file", {{std::nullopt, 4}, {b, 6}}, 3, a, false},
  };
  for (const auto& c : cases) {
    WriteLog log;
    for (const Write& w : c.writes) log.written(w.file, w.endedAt);
    EXPECT_EQ(log.stillGood(c.begun, c.file), c.good) << c.what;
  }
}

}  // namespace
}  // namespace zentaria
