#pragma once
/// The console-printing library's per-kind numbering of threads, in order of first use.

#include <mutex>
#include <ostream>
#include <thread>
#include <unordered_map>

#include "common/stub_texts.h"

namespace ara::log::stub {

class [[gnu::visibility("hidden")]] Thread_numbers {
 public:
  unsigned long of_this_thread() {
    std::lock_guard<std::mutex> lock{mutex_};
    auto const [it, added] = numbers_.try_emplace(std::this_thread::get_id(), next_);
    if (added) ++next_;
    return it->second;
  }
  /// Held by the thread that forks, across the fork.
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::unordered_map<std::thread::id, unsigned long> numbers_;
  std::mutex mutex_;
  unsigned long next_{0};
};

enum class Stream_kind { kPlain, kModeled, kTrace };

/// One table per kind of stream constructor, private to the library: with the console
/// doubles of both flavours in one process, each numbers its threads and holds its locks
/// across fork on its own.
template <Stream_kind>
[[gnu::visibility("hidden")]] Thread_numbers& thread_numbers() {
  static Immortal<Thread_numbers> table;
  return table.get();
}

/// The next stream id: 1 for the first stream of the process.
std::uint32_t next_stream_id() noexcept;

/// Prints the head of a message: the time in milliseconds and the thread's number.
template <Stream_kind Kind>
[[gnu::visibility("hidden")]] void print_time_and_thread(std::ostream& out);

}  // namespace ara::log::stub
