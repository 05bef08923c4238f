/*
 * Packs the text of manifest entries into blocks and hands it back as views. The setters change
 * the last entry alone: store() copies a value into a block and returns its Place, which text()
 * later turns back into a view. Chunk references sit in a side list sorted by entry number, so
 * operator[] can find one by binary search. Since blocks are not moved or freed until clear() or
 * destruction, views stay valid while entries are added.
 */
#include "updater/packed_file_list.h"

#include <algorithm>
#include <string>

namespace zentaria {
namespace {

// Small values share blocks of this size, which a 16-bit place addresses; a value longer than a
// quarter of it gets a block of its own. With 16-bit block numbers a list holds up to 4 GiB of
// text, far past the manifest's byte limit.
constexpr std::size_t blockSize = 64 * 1024;
constexpr std::size_t maxBlocks = 1 << 16;

// In the order of Entry's places: a field's index here is also its index in an Entry.
constexpr std::string_view FileEntryView::* fields[] = {&FileEntryView::Name, &FileEntryView::Path, &FileEntryView::URL,
                                                        &FileEntryView::SHA256};

}  // namespace

FileEntryView PackedFileList::operator[](std::size_t index) const {
  const Entry& entry = entries_[index];
  FileEntryView view;
  for (std::size_t f = 0; f < 4; ++f) view.*fields[f] = text(entry[f]);
  if (!chunked_.empty()) {
    // Finds the first reference at or past `index`; with references for entries 3 and 9, index 5
    // lands on 9, so the equality test is needed.
    const auto found = std::lower_bound(chunked_.begin(), chunked_.end(), index,
                                        [](const Chunked& chunked, std::size_t at) { return chunked.entry < at; });
    if (found != chunked_.end() && found->entry == index) {
      view.Chunks = ChunkIndexRef{text(found->url), text(found->sha256), found->size};
    }
  }
  return view;
}

Status PackedFileList::setChunks(const std::optional<ChunkIndexRef>& chunks) {
  const std::size_t last = entries_.size() - 1;
  // A repeated call replaces the entry's reference, which keeps entry numbers unique and
  // ascending. The old text stays in its block.
  if (!chunked_.empty() && chunked_.back().entry == last) chunked_.pop_back();
  if (!chunks) return {};
  const auto url = store(chunks->URL);
  if (!url) return std::unexpected(url.error());
  const auto sha256 = store(chunks->SHA256);
  if (!sha256) return std::unexpected(sha256.error());
  chunked_.push_back(Chunked{last, *url, *sha256, chunks->size});
  return {};
}

Status PackedFileList::setField(std::string_view FileEntryView::* field, std::string_view value) {
  Entry& entry = entries_.back();
  std::size_t index = 0;
  while (fields[index] != field) ++index;
  for (std::size_t other = 0; other < 4; ++other) {
    // Empty places are skipped, as they have no text to share.
    if (other != index && entry[other].size != 0 && text(entry[other]) == value) {
      entry[index] = entry[other];
      return {};
    }
  }
  const auto stored = store(value);
  if (!stored) return std::unexpected(stored.error());
  entry[index] = *stored;
  return {};
}

std::string_view PackedFileList::text(Place place) const {
  if (place.size == 0) return {};
  return {blocks_[place.at >> 16].get() + (place.at & 0xFFFF), place.size};
}

Result<PackedFileList::Place> PackedFileList::store(std::string_view value) {
  if (value.empty()) return Place{};
  // 16384 bytes still go to a shared block, 16385 get their own, so starting a new shared block
  // abandons less than 16 KiB of the previous one.
  const bool own = value.size() > blockSize / 4;
  if (own || room_ < value.size()) {
    if (blocks_.size() == maxBlocks) return fail("the manifest's text passes 4 GiB");
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(own ? value.size() : blockSize));
    if (!own) {
      open_ = blocks_.size() - 1;
      room_ = blockSize;
    }
  }
  // A block of its own leaves open_ and room_ alone, so later small values go on filling the
  // shared block.
  const std::size_t block = own ? blocks_.size() - 1 : open_;
  const std::size_t offset = own ? 0 : blockSize - room_;
  std::copy(value.begin(), value.end(), blocks_[block].get() + offset);
  if (!own) room_ -= value.size();
  // Block 2 at offset 10 gives 0x2000A, which text() splits again.
  return Place{static_cast<std::uint32_t>(block << 16 | offset), static_cast<std::uint32_t>(value.size())};
}

void PackedFileList::clear() {
  entries_.clear();
  chunked_.clear();
  blocks_.clear();
  open_ = 0;
  // With no room left, the next small value allocates a block before open_ is used.
  room_ = 0;
}

FileList PackedFileList::unpacked() const {
  FileList list;
  list.Files.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const FileEntryView entry = (*this)[i];
    list.Files.push_back(
        FileEntry{std::string(entry.Name), std::string(entry.Path), std::string(entry.URL), std::string(entry.SHA256)});
  }
  return list;
}

}  // namespace zentaria
