#pragma once
/// The files that logging opens for itself: never at standard input, output or error, and
/// never blocking on what is not a regular file.

#include <string>

namespace ara::log {

/// Moves a descriptor that logging opened for itself above standard input, output and
/// error, close-on-exec, so that no line meant for those reaches it; -1 when no descriptor
/// above them is free (the given one is then closed).
int above_standard(int fd) noexcept;

/// Reads the whole of a regular file into `text`. Anything else (a FIFO, a device, a
/// directory) is refused without blocking; false with `errno` set on any failure.
bool read_regular_file(std::string const& path, std::string& text);

}  // namespace ara::log
