#pragma once
/// The files that logging opens for itself: never at standard input, output or error, and
/// never blocking on what is not a regular file.

#include <string>

namespace ara::log {

/// Reads the whole of a regular file into `text`. Anything else (a FIFO, a device, a
/// directory) is refused without blocking; false with `errno` set on any failure.
bool read_regular_file(std::string const& path, std::string& text);

}  // namespace ara::log
