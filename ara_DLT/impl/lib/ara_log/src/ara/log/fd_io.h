#pragma once
/// Whole writes to descriptors, for the sinks. Every write goes on after a signal and after
/// a short write, and waits while a non-blocking descriptor is full; each call says how
/// many bytes reached the descriptor, so a failure ends that write and no later one.

#include <sys/types.h>

#include <cstddef>

namespace ara::log {

/// Writes `size` bytes at the descriptor's position; answers how many were written.
std::size_t write_all(int fd, void const* data, std::size_t size) noexcept;
/// Writes `size` bytes at `offset`; answers how many reached the file.
std::size_t write_all_at(int fd, void const* data, std::size_t size, off_t offset) noexcept;

}  // namespace ara::log
