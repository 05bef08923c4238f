/*
 * Records when writes ended and compares the moment a verdict was begun with them.
 */
#include "updater/write_log.h"

namespace zentaria {

void WriteLog::written(std::optional<std::uint64_t> file, std::uint32_t now) {
  lastWrite_ = now;
  if (file) {
    written_[*file] = now;
  } else {
    allStaleBefore_ = now;
  }
}

bool WriteLog::stillGood(std::uint32_t begun, std::optional<std::uint64_t> file) const {
  if (begun < allStaleBefore_) return false;
  if (!file) return begun >= lastWrite_;
  const auto wrote = written_.find(*file);
  // Equal moments hold: after a write ended at 5, a verdict begun at 4 is spoiled and one begun at
  // 5 is good.
  return wrote == written_.end() || begun >= wrote->second;
}

}  // namespace zentaria
