#include "planner/workers.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace nocturo::planner {
namespace {

constexpr unsigned kMostExtra = 15;

thread_local bool in_block = false;

// Workers that join a job when they are ready: a job never waits for a
// thread still starting, so the pool can be started just before it is
// needed, its threads starting one another while the caller works on.
class Pool {
 public:
  explicit Pool(unsigned extra) : owner_(getpid()) {
    if (extra == 0) return;
    // A thread the system refuses leaves its share to the others.
    try {
      std::thread([this, extra] { Start(extra); }).detach();
    } catch (const std::system_error&) {
    }
  }

  // A forked child has none of the threads, and a lock one of them held
  // at the fork would never be let go there: it works alone.
  bool Usable() const { return getpid() == owner_; }

  // False when another call holds the pool: the caller then works alone.
  bool Run(size_t blocks, const std::function<void(size_t)>& work) {
    std::unique_lock<std::mutex> running(run_, std::try_to_lock);
    if (!running.owns_lock()) return false;
    {
      std::lock_guard<std::mutex> lock(m_);
      work_ = &work;
      blocks_ = blocks;
      next_.store(0, std::memory_order_relaxed);
      error_ = nullptr;
      ++generation_;
    }
    wake_.notify_all();
    Take();
    // The job closes when every block is taken and no worker is still on
    // one; a worker that wakes after that finds nothing to join.
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [this] { return active_ == 0; });
    work_ = nullptr;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return true;
  }

 private:
  void Start(unsigned extra) {
    for (unsigned k = 1; k < extra; ++k) {
      try {
        std::thread([this] { Serve(); }).detach();
      } catch (const std::system_error&) {
        break;
      }
    }
    Serve();
  }

  void Take() {
    try {
      for (size_t b; (b = next_.fetch_add(1, std::memory_order_relaxed)) < blocks_;) (*work_)(b);
    } catch (...) {
      std::lock_guard<std::mutex> lock(m_);
      if (!error_) error_ = std::current_exception();
      next_.store(blocks_, std::memory_order_relaxed);  // the rest is not worth doing
    }
  }

  void Serve() {
    in_block = true;
    // The thread's own heap, made now rather than in its first block.
    std::free(std::malloc(64));
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      if (!work_) continue;
      ++active_;
      lock.unlock();
      Take();
      lock.lock();
      if (--active_ == 0) done_.notify_one();
    }
  }

  const pid_t owner_;
  std::mutex run_, m_;
  std::condition_variable wake_, done_;
  const std::function<void(size_t)>* work_ = nullptr;
  size_t blocks_ = 0;
  std::atomic<size_t> next_{0};
  unsigned active_ = 0;
  uint64_t generation_ = 0;
  std::exception_ptr error_;
};

std::atomic<bool> started{false};

Pool* ThePool() {
  if (ExtraWorkers() == 0) return nullptr;
  // Never destroyed: its threads wait for work until the process ends.
  static Pool* const pool = new Pool(ExtraWorkers());
  started.store(true, std::memory_order_relaxed);
  return pool;
}

}  // namespace

unsigned ExtraWorkers() {
  static const unsigned extra = [] {
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = std::max(1, CPU_COUNT(&set));
    return std::min(cores - 1, kMostExtra);
  }();
  return extra;
}

void StartWorkers() { ThePool(); }

bool WorkersStarted() { return started.load(std::memory_order_relaxed); }

void ForEachBlock(size_t blocks, const std::function<void(size_t)>& work) {
  if (blocks > 1 && !in_block) {
    Pool* const pool = ThePool();
    if (pool && pool->Usable() && pool->Run(blocks, work)) return;
  }
  const bool outer = !in_block;
  in_block = true;
  try {
    for (size_t b = 0; b < blocks; ++b) work(b);
  } catch (...) {
    if (outer) in_block = false;
    throw;
  }
  if (outer) in_block = false;
}

}  // namespace nocturo::planner
