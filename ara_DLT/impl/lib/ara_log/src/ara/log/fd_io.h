#pragma once
/// Whole writes to descriptors, for the sinks. Every write goes on after a signal and after
/// a short write, and waits while a non-blocking descriptor is full; each call says how
/// many bytes reached the descriptor, so a failure ends that write and no later one.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace ara::log {

/// Writes `size` bytes at the descriptor's position; answers how many were written.
std::size_t write_all(int fd, void const* data, std::size_t size) noexcept;
/// Writes `size` bytes at `offset`; answers how many reached the file.
std::size_t write_all_at(int fd, void const* data, std::size_t size, off_t offset) noexcept;

/// Moves a descriptor that logging opened for itself above standard input, output and
/// error, close-on-exec, so that no line meant for those reaches it; -1 when no descriptor
/// above them is free (the given one is then closed).
int above_standard(int fd) noexcept;

/// Reads the whole of a regular file into `text`. Anything else (a FIFO, a device, a
/// directory) is refused without blocking; false with `errno` set on any failure.
bool read_regular_file(std::string const& path, std::string& text);

}  // namespace ara::log
