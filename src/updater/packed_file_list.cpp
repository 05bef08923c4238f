#include "updater/packed_file_list.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zentaria {
namespace {

// Large enough that a block's own cost vanishes, small enough that the last one's unused rest
// does not matter. A value longer than a quarter of it gets a block of its own.
constexpr std::size_t blockSize = 64 * 1024;

}  // namespace

void PackedFileList::setField(std::string_view FileEntryView::* field, std::string_view value) {
  FileEntryView& entry = entries_.back();
  for (const auto other : {&FileEntryView::Name, &FileEntryView::Path, &FileEntryView::URL, &FileEntryView::SHA256}) {
    if (other != field && entry.*other == value) {
      entry.*field = entry.*other;
      return;
    }
  }
  entry.*field = store(value);
}

std::string_view PackedFileList::store(std::string_view value) {
  if (value.empty()) return {};
  if (value.size() > blockSize / 4) {
    // Its own block, kept before the last one so that the last one's room stays usable.
    auto own = std::make_unique<char[]>(value.size());
    std::memcpy(own.get(), value.data(), value.size());
    const std::string_view stored(own.get(), value.size());
    blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(own));
    return stored;
  }
  if (room_ < value.size()) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
    room_ = blockSize;
  }
  char* at = blocks_.back().get() + (blockSize - room_);
  std::memcpy(at, value.data(), value.size());
  room_ -= value.size();
  return {at, value.size()};
}

void PackedFileList::clear() {
  entries_.clear();
  blocks_.clear();
  room_ = 0;
}

FileList PackedFileList::unpacked() const {
  FileList list;
  list.Files.reserve(entries_.size());
  for (const FileEntryView& entry : entries_) {
    list.Files.push_back(
        FileEntry{std::string(entry.Name), std::string(entry.Path), std::string(entry.URL), std::string(entry.SHA256)});
  }
  return list;
}

}  // namespace zentaria
