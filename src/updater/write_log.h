#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace zentaria {

// Which verdicts on local files still hold after the sync's own writes. Moments are counted by
// the caller (`now`, going up); a verdict carries the moment it was begun and the file it was
// taken of, known by a key of its identity (none when the file could not be read). A write
// spoils the verdicts on its file begun before it ended; a write of a file the system did not
// name spoils every verdict begun before it; a verdict on a file that could not be read is
// spoiled by any write, as the write may have made the file. Two files that share a key only
// make a verdict be taken again for nothing.
//
// One thread's (the sync's); it holds one entry per file written.
class WriteLog {
 public:
  // A write of `file` (none: the system did not say which) ended at moment `now`.
  void written(std::optional<std::uint64_t> file, std::uint32_t now);

  // Whether a verdict begun at moment `begun` on `file` (none: not readable) still holds.
  bool stillGood(std::uint32_t begun, std::optional<std::uint64_t> file) const;

 private:
  std::unordered_map<std::uint64_t, std::uint32_t> written_;  // file -> the moment its last write ended
  std::uint32_t lastWrite_ = 0;                               // the moment the last write ended
  std::uint32_t allStaleBefore_ = 0;                          // the last write of a file not named
};

}  // namespace zentaria
