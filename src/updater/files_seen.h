#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentaria {

// Which files a sync has come to so far, each known by a 64-bit key of its identity, in a fixed
// number of bits whatever the files: 8 bits for each of the `expected` files (at least 4,096
// bits), three of them set for each file. It may say of a file never seen that it was seen (about
// 3 in 100 once `expected` files are in, fewer before), never the other way round: a caller that
// looks at a file again when told it was seen looks at every file it must, and at a few more.
//
// One thread's (the sync's).
class FilesSeen {
 public:
  explicit FilesSeen(std::size_t expected);

  // Whether `file` was seen before; from now on it has been.
  bool see(std::uint64_t file);

 private:
  std::vector<std::uint64_t> words_;
  std::uint64_t mask_ = 0;  // of a bit's place
};

}  // namespace zentaria
