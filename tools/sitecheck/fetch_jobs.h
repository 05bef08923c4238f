#pragma once

#include <cstddef>
#include <functional>

#include "net/http_client.h"

namespace zentaria {

// What one job does with item `item`, over the job's own client (whose connections it keeps from
// one item to the next).
using FetchJob = std::function<void(HttpClient& client, std::size_t item)>;

// Goes through items 0 to `count` - 1 with up to `jobs` jobs at once, each on a thread of its own
// with a client of its own made from `http`, each taking the next item not yet taken: so however
// many items there are, at most `jobs` requests are under way at once, over at most `jobs`
// connections kept open. `makeJob` is called once on each job's thread, before its first item, so
// that a job may keep state of its own (a decoder) that no other thread touches. With no thread
// to spare, the jobs started so far, or the calling thread, take the rest. Blocks until every
// item is done.
void fetchAll(const HttpClientOptions& http, unsigned jobs, std::size_t count,
              const std::function<FetchJob()>& makeJob);

}  // namespace zentaria
