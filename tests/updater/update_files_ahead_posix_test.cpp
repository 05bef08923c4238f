#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/results.h"
#include "updater/sync_fixture.h"

namespace zentaria {
namespace {

using test::SyncTest;

// The player's disk refuses the file while its answer, fetched ahead, streams into it (a
// file-size limit stands for a full disk): the sync fails at once with the disk's reason, and the
// file is not fetched a second time to meet the same refusal.
TEST_F(SyncTest, ADiskThatRefusesAFileFetchedAheadFailsTheSyncAtOnce) {
  const std::string content(3 * 1024 * 1024, 'b');
  setManifest({publish("big", "big.dat", content)});
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit limited = previous;
  limited.rlim_cur = 1024 * 1024;
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // fail the write rather than end the process
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const Status result = sync();
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(test::errorOf(result), "indirme hatası (big): yazma hatası: write big.dat: File too large");
  EXPECT_EQ(downloadsOf("big"), 1);
}

}  // namespace
}  // namespace zentaria
