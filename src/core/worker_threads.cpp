/*
 * Starts a group of threads that run the same work, and joins them.
 */
#include "core/worker_threads.h"

#include <system_error>

namespace zentaria {

std::thread startThread(const ThreadStarter& starter, std::function<void()> work) {
  return starter ? starter(std::move(work)) : std::thread(std::move(work));
}

WorkerThreads::WorkerThreads(std::size_t count, const std::function<void()>& work, const ThreadStarter& starter) {
  // Reserved first, so that storing a started thread needs no allocation that could throw and
  // destroy it while joinable, which ends the program.
  threads_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    try {
      threads_.push_back(startThread(starter, work));
    } catch (const std::system_error&) {
      break;  // no thread to spare: fewer threads
    }
  }
}

void WorkerThreads::join() {
  for (std::thread& thread : threads_) thread.join();
  // Emptied so that the destructor's join() after an explicit one finds nothing to join twice.
  threads_.clear();
}

}  // namespace zentaria
