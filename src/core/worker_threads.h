#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace zentaria {

// How a thread is started: std::thread's own way when empty, or a test's (one that fails as a
// system with no thread to spare does, by throwing std::system_error).
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

// Starts a thread for `work` with `starter` (see ThreadStarter). Throws std::system_error, as
// std::thread does, when the thread cannot start.
std::thread startThread(const ThreadStarter& starter, std::function<void()> work);

// Up to `count` threads that each run `work` until it returns, joined by join() or when the
// object goes. A thread the system cannot start is left out (the rest are not tried): size() says
// how many run, and the caller shares the work itself, so that fewer threads only take longer.
// Made, joined and destroyed by one thread; `work` must end on its own (a stop flag under the
// mutex it waits on, set by the owner before it joins: no stop tokens).
class WorkerThreads {
 public:
  WorkerThreads(std::size_t count, const std::function<void()>& work, const ThreadStarter& starter = {});
  ~WorkerThreads() { join(); }
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  std::size_t size() const { return threads_.size(); }
  bool empty() const { return threads_.empty(); }

  // Waits for every thread to return; the object then holds none.
  void join();

 private:
  std::vector<std::thread> threads_;
};

}  // namespace zentaria
