#pragma once
/// Names of the threads that the IPC libraries start. A name holds at most 15 characters
/// (16 bytes with its NUL); a longer name is a programming error and stops the process. A
/// thread that the system cannot name (naming another thread needs /proc) runs unnamed, and
/// its name reads empty.

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace tovo::kiv::ipc::common {

inline constexpr std::size_t max_thread_name_length = 16;

void set_thread_name(std::thread& thread, std::string const& name);
std::string get_thread_name(std::thread& thread);
/// `count` names: `base` (at most 13 characters) followed by 0, 1, 2 and so on.
std::vector<std::string> create_thread_names(std::string const& base, std::size_t count);

}  // namespace tovo::kiv::ipc::common
