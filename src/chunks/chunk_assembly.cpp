#include "chunks/chunk_assembly.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chunks/chunk_codec.h"
#include "chunks/chunk_places.h"
#include "chunks/file_cutting.h"
#include "core/hand_over.h"
#include "core/sha256.h"
#include "core/worker_threads.h"

namespace zentaria {
namespace {

constexpr std::size_t none = ChunkPlaces::none;

// What the cutting threads and the rebuild's own thread hand each other.
struct Progress {
  explicit Progress(std::size_t places) : present(places), asked(places) {}

  std::vector<bool> present;  // by place: its bytes are in the rebuilt file
  std::vector<bool> asked;    // by first place: asked of the supply
  // By source and stretch (the source's number in the upper half): the highest first place found.
  std::unordered_map<std::uint64_t, std::size_t> lastFound;
  std::uint64_t askedBytes = 0;  // stored, asked before the sources were read whole
  std::uint64_t placedBytes = 0;
  bool read = false;            // every source is read whole (or given up)
  std::optional<Error> failed;  // a write of what the sources hold
};

class Rebuild {
 public:
  Rebuild(const ChunkIndex& index, const OpenFile& rebuilt, ChunkSupply& supply)
      : index_(index),
        places_(index),
        rebuilt_(rebuilt),
        supply_(supply),
        claimed_(std::make_unique<std::atomic<bool>[]>(index.chunks.size())),
        progress_(index.chunks.size()),
        askBound_(index.fileSize / 8) {}

  // Cuts the sources, one after another, each on up to `threads` threads.
  void readSources(std::span<const OpenFile* const> sources, unsigned threads) {
    for (const OpenFile* source : sources) {
      const auto size = source->sizeWhenOpened();
      ++source_;  // before the cutting threads start, which read it
      if (!size || *size == 0) continue;
      const auto cut = cutFile(*source, *size, index_.parameters, threads,
                               [this](const FilePiece& piece, std::span<const std::uint8_t> bytes,
                                      std::size_t stretch) { return found(piece, bytes, stretch); });
      if (!cut && progress_.lock()->failed) break;  // a source that cannot be read holds nothing
      if (abandoned_) break;
    }
    progress_.change([](Progress& state) { state.read = true; });
  }

  // Hashes the file in order on this thread, filling in what the sources lack.
  std::expected<std::optional<Rebuilt>, RebuildFailure> complete(const RebuildWorth& worth) {
    Sha256 whole;
    ChunkDecoder decoder;
    std::vector<char> block(std::size_t{1} << 20);
    Rebuilt done;
    bool weighed = false;
    bool heldElsewhere = false;  // a cutting thread writes the chunk at `place`: only its being there counts
    const std::size_t count = places_.size();
    for (std::size_t place = 0; place < count;) {
      auto state = progress_.lock();
      state.wait([&](const Progress& s) {
        return s.present[place] || s.read || s.failed ||
               (!heldElsewhere && places_.first(place) == place && s.asked[place]);
      });
      if (std::optional<Error> failed = state->failed) return inFile(std::move(*failed));
      if (state->present[place]) {
        // As far as the file is in place, up to a block: read back and hashed.
        std::size_t end = place + 1;
        const std::uint64_t from = places_.offset(place);
        while (end < count && state->present[end] && places_.offset(end) - from < block.size()) ++end;
        state.unlock();
        const std::uint64_t to = end < count ? places_.offset(end) : index_.fileSize;
        std::size_t want = static_cast<std::size_t>(to - from);
        if (want > block.size()) block.resize(want);
        auto read = rebuilt_.readAt(from, std::span(block.data(), want));
        if (!read) return inFile(read.error());
        if (*read != want)
          return inFile(Error{"the rebuilt file ended before its " + std::to_string(index_.fileSize) + " bytes"});
        whole.update(std::string_view(block.data(), want));
        place = end;
        heldElsewhere = false;
        continue;
      }
      if (state->read && !weighed) {
        // The sources are read whole: what they lack is known, and whether it is worth its chunks.
        weighed = true;
        std::vector<std::size_t> rest;
        std::uint64_t stored = 0;
        std::size_t chunks = 0;
        for (std::size_t at = place; at < count; ++at) {
          if (places_.first(at) != at || state->present[at] || claimed_[at]) continue;
          stored += index_.chunks[at].storedSize;
          ++chunks;
          if (!state->asked[at]) {
            state->asked[at] = true;
            rest.push_back(at);
          }
        }
        state.unlock();
        if (!worth(stored, chunks)) return std::optional<Rebuilt>();
        supply_.ask(rest);
        continue;
      }
      if (places_.first(place) != place) return inFile(Error{"the rebuilt file lost its place"});  // never so
      state.unlock();
      if (claimed_[place].exchange(true)) {
        heldElsewhere = true;  // a source holds it after all: it is being written
        continue;
      }
      // The chunk comes from the supply, in order.
      const ChunkRecord& chunk = index_.chunks[place];
      auto stored = supply_.take(place);
      if (!stored) return inChunks(stored.error());
      auto bytes = decoder.decode(chunk, *stored);
      if (!bytes) return inChunks(bytes.error());
      for (std::size_t at = place; at != none; at = places_.next(at)) {
        if (Status put = rebuilt_.writeAt(places_.offset(at), *bytes); !put) return inFile(put.error());
      }
      progress_.change([&](Progress& s) {
        for (std::size_t at = place; at != none; at = places_.next(at)) s.present[at] = true;
      });
      whole.update(*bytes);
      done.fetchedBytes += chunk.storedSize;
      place += 1;
    }
    done.digest = whole.hexDigest();
    if (done.digest.empty()) return inFile(Error{"the rebuilt file cannot be hashed: the system's SHA-256 failed"});
    done.placedBytes = progress_.lock()->placedBytes;
    return std::optional(std::move(done));
  }

  // Ends the cutting threads' work at their next piece.
  void abandon() { abandoned_ = true; }

 private:
  static std::unexpected<RebuildFailure> inFile(Error error) {
    return std::unexpected(RebuildFailure{std::move(error), true});
  }
  static std::unexpected<RebuildFailure> inChunks(Error error) {
    return std::unexpected(RebuildFailure{std::move(error), false});
  }

  // A piece a cutting thread found in a source.
  Status found(const FilePiece& piece, std::span<const std::uint8_t> bytes, std::size_t stretch) {
    if (abandoned_) return fail("the rebuild ended");
    if (!places_.holdsSize(piece.size)) return {};
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t first = places_.find(sha256Of(text), piece.size);
    if (first == none) return {};
    std::uint64_t written = 0;
    if (!claimed_[first].exchange(true)) {
      for (std::size_t at = first; at != none; at = places_.next(at)) {
        if (Status put = rebuilt_.writeAt(places_.offset(at), text); !put) {
          progress_.change([&](Progress& s) { s.failed = put.error(); });
          return put;
        }
        written += piece.size;
      }
    }
    std::vector<std::size_t> ask;
    {
      auto state = progress_.lock();
      if (written > 0) {
        for (std::size_t at = first; at != none; at = places_.next(at)) state->present[at] = true;
        state->placedBytes += written;
        state.wake();
      }
      // The chunks between the last this stretch found and this one are most likely new; so are
      // those before the first found from a source's start.
      const auto [last, fresh] = state->lastFound.try_emplace(std::uint64_t{source_} << 32 | stretch, first);
      const std::optional<std::size_t> from = !fresh         ? std::optional(last->second + 1)
                                              : stretch == 0 ? std::optional<std::size_t>(0)
                                                             : std::nullopt;
      if (from && first > *from) {
        for (std::size_t at = *from; at < first; ++at) {
          const std::size_t chunk = places_.first(at);
          const std::uint32_t stored = index_.chunks[chunk].storedSize;
          if (state->present[at] || state->asked[chunk] || claimed_[chunk] || state->askedBytes + stored > askBound_) {
            continue;
          }
          state->asked[chunk] = true;
          state->askedBytes += stored;
          ask.push_back(chunk);
        }
        state.wake();
      }
      if (!fresh) last->second = std::max(last->second, first);
    }
    std::sort(ask.begin(), ask.end());
    if (!ask.empty()) supply_.ask(ask);
    return {};
  }

  const ChunkIndex& index_;
  const ChunkPlaces places_;
  const OpenFile& rebuilt_;
  ChunkSupply& supply_;
  // By first place: taken by whoever writes the chunk, a cutting thread or the rebuild's own.
  std::unique_ptr<std::atomic<bool>[]> claimed_;
  HandOver<Progress> progress_;
  const std::uint64_t askBound_;
  std::size_t source_ = 0;  // the number of the source being cut, from 1
  std::atomic<bool> abandoned_{false};
};

}  // namespace

std::expected<std::optional<Rebuilt>, RebuildFailure> rebuildFile(const ChunkIndex& index,
                                                                  std::span<const OpenFile* const> sources,
                                                                  const OpenFile& rebuilt, ChunkSupply& supply,
                                                                  unsigned threads, const RebuildWorth& worth) {
  Rebuild rebuild(index, rebuilt, supply);
  // The sources are cut on threads of their own while this one completes the file; where the
  // system has no thread to spare, they are cut first.
  WorkerThreads reader(1, [&] { rebuild.readSources(sources, threads); });
  if (reader.empty()) rebuild.readSources(sources, threads);
  auto outcome = rebuild.complete(worth);
  rebuild.abandon();
  reader.join();
  return outcome;
}

}  // namespace zentaria
