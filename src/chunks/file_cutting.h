#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "chunks/chunk_cutter.h"
#include "core/error.h"
#include "core/open_file.h"

namespace zentaria {

// A stretch of a file: where it begins and how long it is.
struct FilePiece {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
  friend bool operator==(const FilePiece&, const FilePiece&) = default;
};

// Called with each piece a cutting thread finds, its bytes (which live until it returns) and the
// number of the stretch it was cut in (each stretch's pieces come in order, from one thread), on
// several threads at once. A failure ends the cutting with it.
using PieceVisitor =
    std::function<Status(const FilePiece& piece, std::span<const std::uint8_t> bytes, std::size_t stretch)>;

// Cuts the first `size` bytes of `file` into chunks by `parameters` (see ChunkCutter), on up to
// `threads` threads (the caller's among them), which take stretches of about 16 MiB in the file's
// order, each read with positional reads. The cuts are those of one pass from the file's start:
// each stretch is cut on past its end until its cuts meet those made from the next one's start,
// from where the two agree, and the pieces are joined there. `visit` sees every piece of the
// result, and also the few cut at a stretch's start before its cuts met the one before it (so a
// caller that keeps what it sees keeps only what it finds in the result). Fails with the file's read failure, a file
// shorter than `size`, or the visitor's failure.
[[nodiscard]] Result<std::vector<FilePiece>> cutFile(const OpenFile& file, std::uint64_t size,
                                                     const ChunkParameters& parameters, unsigned threads,
                                                     const PieceVisitor& visit);

}  // namespace zentaria
