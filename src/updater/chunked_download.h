#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "net/http_client.h"
#include "net/requests_ahead.h"
#include "updater/download.h"
#include "updater/packed_file_list.h"

namespace zentaria {

// The numbers a sync's items go by in its transfers ahead: entry `entry`'s own file in slot 0, its
// chunk index in slot 1, the chunks it fetches after (the chunk at place P in slot 2 + P), all
// before the next entry's.
constexpr std::size_t aheadNumber(std::size_t entry, std::size_t slot = 0) {
  static_assert(sizeof(std::size_t) == 8, "an entry's number and its slot share 64 bits");
  return entry << 32 | slot;
}
inline constexpr std::size_t indexSlot = 1;
constexpr std::size_t chunkSlot(std::size_t place) { return 2 + place; }

// The most bytes a chunk index may have, whatever its entry says: that of a file of about 25 GiB
// cut into the smallest chunks there are.
inline constexpr std::uint64_t largestChunkIndexBytes = 64 * 1024 * 1024;

// Whether the sync would rather rebuild the entry's file from its chunks than fetch it whole: it
// has a chunk index and a file the path already leads to (any version of it).
bool rebuildsFromChunks(const FileEntryView& entry, const std::string& path);

// Rebuilds entry `entry`'s file at `filePath` from its chunks (see ChunkIndex), aside from the
// file that stands there, and puts it in place as downloadFile does, once its digest is
// `expectedDigest`:
//  1. its chunk index, fetched (through `ahead` where asked for in the entry's index slot), refused
//     when it is longer than the entry says or than its file's size allows (before it is read
//     whole) and used only once its digest is the entry's for it;
//  2. a staged file of the new file's size beside the path, filled with the chunks found in the
//     file at the path and in the staged files of `leftovers` (a sync killed midway through a
//     rebuild left its chunks there), each piece used only once its digest matches, while
//  3. the other chunks are fetched through `ahead` (asked for in the entry's chunk slots, those
//     between two found as soon as they are seen), each checked as it comes, and the whole file
//     is hashed in order (see rebuildFile).
// Gives nothing where fetching the file whole costs less (most of it new) or any step of the
// chunk path fails (an index missing or wrong, a chunk refused or not what it should be): the
// caller then downloads the file whole, with that download's outcome. Fails only where the whole
// download could not do better: the player's disk refuses the staged file's writes, as when it
// cannot hold it ("yazma hatası: " and the reason); the path is then as it was. Runs on the
// sync's thread.
[[nodiscard]] std::optional<Result<DownloadedFile>> rebuildFromChunks(HttpClient& client, RequestsAhead& ahead,
                                                                      std::size_t entry, const ChunkIndexRef& chunks,
                                                                      const std::string& filePath,
                                                                      std::string_view expectedDigest,
                                                                      const std::vector<std::string>& leftovers);

}  // namespace zentaria
