// A few threads kept for the length of one fill: its many short parallel steps then cost a wake-up
// each instead of starting and joining threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Zentor {
namespace Proc {
namespace Effects {

class WorkerPool {
 public:
  // Up to threads - 1 helpers beside the caller; fewer when the system gives no more.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned Threads() const { return static_cast<unsigned>(workers_.size()) + 1; }
  // True while a Run is under way: a task that asks for parallel work gets none.
  bool Running() const { return running_; }

  // The pool of the fill under way on the calling thread, if any: set for as long as an Active
  // lives, and back to the one before when it ends.
  static WorkerPool* Current() { return current_; }
  class Active {
   public:
    explicit Active(WorkerPool& pool) : before_(current_) { current_ = &pool; }
    ~Active() { current_ = before_; }
    Active(const Active&) = delete;
    Active& operator=(const Active&) = delete;

   private:
    WorkerPool* const before_;
  };

  // Runs task(i) once for every i in [0, tasks), on the helpers and the calling thread, and
  // returns when all have run. Which thread runs which i is left to chance; a helper that wakes
  // late is not waited for once the others have run all the tasks. The first exception a task
  // throws, on any thread, ends the run (tasks not yet started are skipped) and is thrown here.
  template <class Task>
  void Run(int tasks, const Task& task) {
    using Call = void (*)(const void*, int);
    const Call call = [](const void* t, int i) { (*static_cast<const Task*>(t))(i); };
    Work(Start(tasks, call, &task), call, &task, tasks);
    Finish();
  }

 private:
  unsigned Start(int tasks, void (*call)(const void*, int), const void* task);
  void Work(unsigned generation, void (*call)(const void*, int), const void* task, int tasks);
  void Finish();
  void Loop();
  void Fail();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  void (*call_)(const void*, int) = nullptr;
  const void* task_ = nullptr;
  int tasks_ = 0;
  unsigned generation_ = 0;
  // The run's generation (high half) and its next task (low half): a helper still looking for work
  // of an earlier run takes none of this one's.
  std::atomic<uint64_t> claim_{0};
  std::atomic<int> left_{0};  // tasks of the run not finished yet
  std::atomic<bool> failed_{false};  // a task of the run threw: the others are skipped
  std::exception_ptr error_;          // the first it threw; under the mutex
  bool stop_ = false;
  bool running_ = false;
  static thread_local WorkerPool* current_;
};

// Runs task(i) for i in [0, tasks) on up to `threads` threads (the caller's among them): those of
// the pool under way, else threads started for it. As with WorkerPool::Run, the first exception a
// task throws skips the tasks not yet started and is thrown on the calling thread.
template <class Task>
void ParallelFor(int tasks, unsigned threads, const Task& task) {
  threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max(1, tasks)));
  if (threads <= 1) {
    for (int i = 0; i < tasks; ++i) task(i);
    return;
  }
  if (WorkerPool* pool = WorkerPool::Current()) {
    // Within one of the pool's tasks the pool's threads are taken: more would only crowd them.
    if (pool->Running()) {
      for (int i = 0; i < tasks; ++i) task(i);
    } else {
      pool->Run(tasks, task);
    }
    return;
  }
  std::atomic<int> next{0};
  std::mutex failed;
  std::exception_ptr error;
  auto work = [&] {
    try {
      for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < tasks;) task(i);
    } catch (...) {
      next = tasks;
      const std::lock_guard<std::mutex> lock(failed);
      if (!error) error = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  try {
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the tasks left run on those there are.
  }
  work();
  for (std::thread& t : helpers) t.join();
  if (error) std::rethrow_exception(error);
}

// Runs body(y0, y1) over the rows [0, h) in bands of `rows` rows, with ParallelFor. The bands do not
// depend on the number of threads.
template <class Body>
void ForRowBands(int h, int rows, unsigned threads, const Body& body) {
  ParallelFor((h + rows - 1) / rows, threads, [&](int band) { body(band * rows, std::min(h, (band + 1) * rows)); });
}

// Runs lane() on up to lanes - 1 threads of their own while the calling thread runs here(), then
// waits for them, calling poll() every few milliseconds until it returns true. On every way out,
// an error among them, `stop` is set for the lanes still running before they are joined.
template <class Lane, class Here, class Poll>
void BesideLanes(unsigned lanes, std::atomic<bool>& stop, const Lane& lane, const Here& here, const Poll& poll) {
  std::atomic<int> running{0};
  std::vector<std::thread> helpers;
  struct Joiner {
    std::vector<std::thread>& helpers;
    std::atomic<bool>& stop;
    ~Joiner() {
      for (std::thread& helper : helpers) {
        if (!helper.joinable()) continue;
        stop = true;
        helper.join();
      }
    }
  } joiner{helpers, stop};
  for (unsigned l = 1; l < lanes; ++l) {
    ++running;
    try {
      helpers.emplace_back([&] {
        lane();
        --running;
      });
    } catch (const std::system_error&) {
      --running;
      break;  // no more threads to be had: the lanes there are must do
    }
  }
  here();
  while (running > 0 && !poll()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace Effects
}  // namespace Proc
}  // namespace Zentor
