#include "chunks/file_cutting.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "core/worker_threads.h"

namespace zentaria {
namespace {

// The bytes of a file from `base` on, read in large blocks, of which a cutter needs up to `max`
// past the place it looks at.
class Window {
 public:
  Window(const OpenFile& file, std::uint64_t size, std::size_t capacity) : file_(file), size_(size), bytes_(capacity) {}

  // The bytes from `from` (at or past the window's base) on: at least `need` of them, or all up to
  // the end of the file. Places before `from` are given up.
  Result<std::span<const std::uint8_t>> at(std::uint64_t from, std::size_t need) {
    if (from < base_ || from > base_ + valid_) {
      base_ = from;
      valid_ = 0;
    }
    const std::uint64_t wanted = std::min<std::uint64_t>(from + need, size_);
    if (base_ + valid_ < wanted) {
      const std::size_t keep = static_cast<std::size_t>(base_ + valid_ - from);
      const auto kept = bytes_.begin() + static_cast<std::ptrdiff_t>(from - base_);
      std::copy(kept, kept + static_cast<std::ptrdiff_t>(keep), bytes_.begin());
      base_ = from;
      valid_ = keep;
      while (base_ + valid_ < wanted) {
        const std::size_t room =
            static_cast<std::size_t>(std::min<std::uint64_t>(bytes_.size() - valid_, size_ - (base_ + valid_)));
        auto read = file_.readAt(base_ + valid_, std::span(reinterpret_cast<char*>(bytes_.data()) + valid_, room));
        if (!read) return std::unexpected(read.error());
        if (*read == 0) return fail("the file ended before its " + std::to_string(size_) + " bytes");
        valid_ += *read;
      }
    }
    const std::size_t offset = static_cast<std::size_t>(from - base_);
    return std::span<const std::uint8_t>(
        bytes_.data() + offset, static_cast<std::size_t>(std::min<std::uint64_t>(valid_ - offset, size_ - from)));
  }

 private:
  const OpenFile& file_;
  std::uint64_t size_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t base_ = 0;
  std::size_t valid_ = 0;
};

// One thread's stretch [begin, end) and its cuts (the end of each piece, in order), past `end` up
// to the first cut shared with the pieces cut from `end` on.
struct Stretch {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::vector<std::uint64_t> cuts;
  Status outcome;
};

Status cutStretch(const OpenFile& file, std::uint64_t size, const ChunkParameters& parameters,
                  const PieceVisitor& visit, std::size_t number, Stretch& stretch) {
  const ChunkCutter cutter(parameters);
  Window window(file, size, (std::size_t{1} << 20) + std::size_t{2} * parameters.max);
  std::uint64_t at = stretch.begin;
  std::uint64_t other = stretch.end;  // the cuts made from the next stretch's start
  while (at < size) {
    if (at >= stretch.end && stretch.end < size) {
      while (other < at) {
        auto bytes = window.at(other, parameters.max);
        if (!bytes) return std::unexpected(bytes.error());
        other += cutter.next(*bytes);
      }
      if (other == at) return {};  // the next stretch's cuts go on from here
    }
    auto bytes = window.at(at, parameters.max);
    if (!bytes) return std::unexpected(bytes.error());
    const std::size_t length = cutter.next(*bytes);
    if (Status seen = visit(FilePiece{at, static_cast<std::uint32_t>(length)}, bytes->first(length), number); !seen)
      return seen;
    at += length;
    stretch.cuts.push_back(at);
  }
  return {};
}

}  // namespace

Result<std::vector<FilePiece>> cutFile(const OpenFile& file, std::uint64_t size, const ChunkParameters& parameters,
                                       unsigned threads, const PieceVisitor& visit) {
  // Stretches of about 16 MiB, a whole multiple of the largest chunk (so that where a run of equal
  // bytes is cut only at the largest size, the cuts from two starts still meet), taken in the
  // file's order: the file is cut from its start onwards, as a reader of it in order needs it.
  const std::uint64_t unit = parameters.max;
  const std::uint64_t length = std::max<std::uint64_t>(1, (std::uint64_t{16} << 20) / unit) * unit;
  std::vector<Stretch> stretches;
  for (std::uint64_t begin = 0; begin < size; begin += length) {
    stretches.push_back(Stretch{begin, std::min(size, begin + length), {}, {}});
  }
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < stretches.size(); i = next++) {
      stretches[i].outcome = cutStretch(file, size, parameters, visit, i, stretches[i]);
    }
  };
  {
    const std::size_t workers = std::min<std::size_t>(stretches.size(), std::max(threads, 1u));
    WorkerThreads helpers(workers > 0 ? workers - 1 : 0, work);
    work();
  }
  // Each stretch's cuts are those of one pass from its start; the pass from the file's start
  // reaches a cut of the next stretch where the two met, and goes on with that stretch's cuts.
  std::vector<FilePiece> pieces;
  std::uint64_t at = 0;  // where the joined pieces have come to: a cut of the pass from the start
  for (const Stretch& stretch : stretches) {
    if (!stretch.outcome) return std::unexpected(stretch.outcome.error());
    std::uint64_t from = stretch.begin;
    for (const std::uint64_t cut : stretch.cuts) {
      if (from == at) {
        pieces.push_back(FilePiece{at, static_cast<std::uint32_t>(cut - at)});
        at = cut;
      }
      from = cut;
    }
  }
  if (at != size) return fail("the cuts of a file's stretches do not join");  // never so: each meets the next
  return pieces;
}

}  // namespace zentaria
