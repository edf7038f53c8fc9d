// Spreads row work over a few threads of our own (their synchronisation is visible to the
// thread sanitizer, unlike that of OpenCV's or OpenMP's pools).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Zentor {
namespace Proc {
namespace Effects {

// The threads that pay for themselves on a frame of `bytes` of work split into `rows` parts.
inline unsigned ThreadsFor(uint64_t bytes, uint64_t rows) {
  constexpr uint64_t MIN_BYTES_PER_THREAD = 1 << 20;
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(
      std::min<uint64_t>({hardware, 16, std::max<uint64_t>(1, bytes / MIN_BYTES_PER_THREAD), rows}));
}

// Calls body(y) for y in [0, rows); rows are split into contiguous blocks, one per thread, when the
// frame is large enough (bytes: the work of the whole frame) to pay for the threads. The first
// exception body throws, on any thread, skips the rows not yet begun and is thrown here once all
// threads have ended.
template <class Body>
void ParallelRows(uint32_t rows, uint64_t bytes, const Body& body) {
  const unsigned threads = ThreadsFor(bytes, rows);
  if (threads <= 1) {
    for (uint32_t y = 0; y < rows; ++y) body(y);
    return;
  }
  std::atomic<bool> failed{false};
  std::mutex errorMutex;
  std::exception_ptr error;
  auto block = [&](unsigned i) {
    const uint32_t begin = static_cast<uint32_t>(uint64_t(rows) * i / threads);
    const uint32_t end = static_cast<uint32_t>(uint64_t(rows) * (i + 1) / threads);
    try {
      for (uint32_t y = begin; y < end && !failed.load(std::memory_order_relaxed); ++y) body(y);
    } catch (...) {
      failed = true;
      const std::lock_guard<std::mutex> lock(errorMutex);
      if (!error) error = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  unsigned started = 1;
  try {
    for (; started < threads; ++started) pool.emplace_back(block, started);
  } catch (const std::system_error&) {
    // No more threads to be had: the blocks left run on this one.
  }
  block(0);
  for (unsigned i = started; i < threads; ++i) block(i);
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace Effects
}  // namespace Proc
}  // namespace Zentor
