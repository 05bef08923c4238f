#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "updater/file_list.h"

namespace zentaria {

// Where an entry's file is also published as chunks (see ChunkIndex): its chunk index's address,
// the index's digest (64 hex digits, as the entry's own) and its size in bytes.
struct ChunkIndexRef {
  std::string_view URL;
  std::string_view SHA256;
  std::uint64_t size = 0;
};

// One entry of a PackedFileList, its fields as FileEntry's; an empty view stands for a missing or
// null value, and `Chunks` is empty for an entry published whole only. The views point into the
// list's own text and live as long as the list.
struct FileEntryView {
  std::string_view Name;
  std::string_view Path;
  std::string_view URL;
  std::string_view SHA256;
  std::optional<ChunkIndexRef> Chunks{};
};

// The manifest as the sync keeps it: the same entries as a FileList in well under half the
// memory (a FileList spends a heap block and a 32-byte string header on each field, and a vector
// that grows by copying). The text is kept in blocks that never move, an entry is 32 bytes of
// places in them, and a field equal to another of its entry's (a name that is its path) shares its
// text. Built by the manifest decoder, read by the sync; one thread at a time. Move-only, as its
// blocks are.
class PackedFileList {
 public:
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Entry `index`; its views live as long as the list.
  FileEntryView operator[](std::size_t index) const;

  // Adds an entry with every field empty.
  void addEntry() { entries_.emplace_back(); }
  // Sets `field` of the last entry to a copy of `value`; there must be an entry. Fails with "the
  // manifest's text passes 4 GiB" when the list can hold no more text.
  [[nodiscard]] Status setField(std::string_view FileEntryView::* field, std::string_view value);
  // Sets the last entry's chunk index to a copy of `chunks`, or none; fails as setField does.
  [[nodiscard]] Status setChunks(const std::optional<ChunkIndexRef>& chunks);
  void clear();

  // The same entries as a FileList.
  FileList unpacked() const;

 private:
  // Where a value's text is: the block (upper 16 bits of `at`) and the place in it (lower 16).
  struct Place {
    std::uint32_t at = 0;
    std::uint32_t size = 0;
  };
  using Entry = std::array<Place, 4>;  // Name, Path, URL, SHA256

  [[nodiscard]] Result<Place> store(std::string_view value);
  std::string_view text(Place place) const;

  // The few entries with a chunk index, in the order of their entries: the entry's number, the
  // index's address and digest, and its size.
  struct Chunked {
    std::size_t entry = 0;
    Place url;
    Place sha256;
    std::uint64_t size = 0;
  };

  std::deque<Entry> entries_;
  std::vector<Chunked> chunked_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t open_ = 0;  // the block small values go to, when room_ > 0
  std::size_t room_ = 0;  // bytes left at its end
};

}  // namespace zentaria
