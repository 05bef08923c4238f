/*
 * Shares out item numbers among threads through one atomic counter, each thread fetching with its
 * own client until the numbers run out.
 */
#include "fetch_jobs.h"

#include <algorithm>
#include <atomic>

#include "core/worker_threads.h"

namespace zentaria {

void fetchAll(const HttpClientOptions& http, unsigned jobs, std::size_t count,
              const std::function<FetchJob()>& makeJob) {
  // std::clamp below needs an upper bound of at least 1.
  if (count == 0) return;
  std::atomic<std::size_t> next{0};
  const auto job = [&] {
    HttpClient client(http);
    const FetchJob fetch = makeJob();
    for (std::size_t i; (i = next++) < count;) fetch(client, i);
  };
  const WorkerThreads threads(std::clamp<std::size_t>(jobs, 1, count), job);
  if (threads.empty()) job();
}

}  // namespace zentaria
