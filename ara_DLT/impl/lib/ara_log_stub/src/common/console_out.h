#pragma once
/// Standard output of the logging doubles. Each piece is formatted as `std::cout` would
/// format it (its flags, precision, fill and locale) and written whole, in one write, to
/// descriptor 1, after whatever the program has put into `std::cout` and `stdout` before it.
/// The pieces of different threads never mix: one lock of the double orders their writes,
/// and the thread that forks holds it across the fork. A signal or a full pipe only delays
/// a piece. A piece is gathered on the stack, and on the heap once it outgrows that; a long
/// piece that finds no memory goes out in parts.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

#include "ara/log/fd_io.h"
#include "common/stub_texts.h"

namespace ara::log::stub {

// Whatever reaches a double's own lock is private to the double, as the lock is: with the
// console doubles of both flavours in one process, a piece that one prints under a lock of
// its own never waits on the other's console lock, which the thread that forks may hold
// while it waits on that lock.

/// The lock that orders the double's writes to standard output; private to each double.
[[gnu::visibility("hidden")]] inline std::mutex& console_mutex() noexcept {
  static Immortal<std::mutex> mutex;
  return mutex.get();
}

/// Gathers one piece, on the stack while it fits and on the heap behind that.
class [[gnu::visibility("hidden")]] Console_buffer : public std::streambuf {
 public:
  Console_buffer() { setp(text_, text_ + sizeof text_); }

  /// Writes the whole piece out, in one write unless memory ran short.
  void write_out() noexcept {
    std::lock_guard<std::mutex> lock{console_mutex()};
    if (!spilled_ && more_.empty()) {
      write_all(STDOUT_FILENO, pbase(), static_cast<std::size_t>(pptr() - pbase()));
    } else if (!spilled_ && gather()) {
      write_all(STDOUT_FILENO, more_.data(), more_.size());
    } else {
      write_all(STDOUT_FILENO, more_.data(), more_.size());
      write_all(STDOUT_FILENO, pbase(), static_cast<std::size_t>(pptr() - pbase()));
    }
    more_.clear();
    spilled_ = false;
    setp(text_, text_ + sizeof text_);
  }

 protected:
  int_type overflow(int_type c) override {
    if (!gather()) {
      // No memory for the rest: what is gathered goes out now, and the piece in parts.
      std::lock_guard<std::mutex> lock{console_mutex()};
      write_all(STDOUT_FILENO, more_.data(), more_.size());
      write_all(STDOUT_FILENO, pbase(), static_cast<std::size_t>(pptr() - pbase()));
      more_.clear();
      spilled_ = true;
      setp(text_, text_ + sizeof text_);
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }

 private:
  /// Moves what the stack holds behind what the heap holds; false without memory.
  bool gather() noexcept {
    try {
      more_.append(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    } catch (...) {  // NOLINT(bugprone-empty-catch): the caller writes out what it has
      return false;
    }
    setp(text_, text_ + sizeof text_);
    return true;
  }

  char text_[512];
  std::string more_;
  bool spilled_{false};
};

/// Builds one piece through `build(std::ostream&)` and prints it; never throws.
template <class Build>
[[gnu::visibility("hidden")]] void print(Build&& build) noexcept {
  try {
    std::cout.flush();
    std::fflush(stdout);
    Console_buffer buffer;
    std::ostream text{&buffer};
    text.imbue(std::cout.getloc());
    text.flags(std::cout.flags());
    text.precision(std::cout.precision());
    text.fill(std::cout.fill());
    build(text);
    buffer.write_out();
  } catch (...) {  // NOLINT(bugprone-empty-catch): a piece that cannot be formatted is lost alone
  }
}

}  // namespace ara::log::stub
