#pragma once
/// Standard output of the logging doubles. Each piece is formatted as `std::cout` would
/// format it and written whole to descriptor 1, after whatever the program has put into
/// `std::cout` and `stdout` before it. A signal or a full pipe only delays a piece, and
/// printing needs no memory of its own.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <streambuf>

#include "ara/log/fd_io.h"

namespace ara::log::stub {

/// Gathers a piece on the stack; what does not fit goes out in turns, in order.
class Console_buffer : public std::streambuf {
 public:
  Console_buffer() { setp(text_, text_ + sizeof text_); }

 protected:
  int_type overflow(int_type c) override {
    write_out();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  int sync() override {
    write_out();
    return 0;
  }

 private:
  void write_out() noexcept {
    write_all(STDOUT_FILENO, pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(text_, text_ + sizeof text_);
  }

  char text_[512];
};

/// Builds one piece through `build(std::ostream&)` and prints it; never throws.
template <class Build>
void print(Build&& build) noexcept {
  try {
    std::cout.flush();
    std::fflush(stdout);
    Console_buffer buffer;
    std::ostream text{&buffer};
    text.flags(std::cout.flags());
    text.precision(std::cout.precision());
    text.fill(std::cout.fill());
    build(text);
    buffer.pubsync();
  } catch (...) {  // NOLINT(bugprone-empty-catch): a piece that cannot be formatted is lost alone
  }
}

}  // namespace ara::log::stub
