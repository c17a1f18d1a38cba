#pragma once
/// Standard output of the logging doubles. Each piece is formatted as `std::cout` would
/// format it and written whole to descriptor 1, after whatever the program has put into
/// `std::cout` and `stdout` before it. A signal or a full pipe only delays a piece, and a
/// piece that finds no memory is dropped; later pieces still print.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "ara/log/fd_io.h"

namespace ara::log::stub {

/// Builds one piece through `build(std::ostream&)` and prints it; never throws.
template <class Build>
void print(Build&& build) noexcept {
  try {
    std::ostringstream text;
    text.flags(std::cout.flags());
    text.precision(std::cout.precision());
    text.fill(std::cout.fill());
    build(text);
    std::string const piece = text.str();
    std::cout.flush();
    std::fflush(stdout);
    write_all(STDOUT_FILENO, piece.data(), piece.size());
  } catch (...) {  // NOLINT(bugprone-empty-catch): a piece without memory is lost alone
  }
}

}  // namespace ara::log::stub
