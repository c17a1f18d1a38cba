#pragma once
/// A descriptor guard: closes `fd` on destruction when it is zero or positive. Setting `fd`
/// to -1 releases the descriptor to its next owner.

#include <unistd.h>

namespace ara::exec {

struct File_cleanup {
  explicit File_cleanup(int descriptor) noexcept : fd{descriptor} {}
  File_cleanup(File_cleanup const&) = delete;
  File_cleanup& operator=(File_cleanup const&) = delete;
  ~File_cleanup() {
    if (fd >= 0) static_cast<void>(::close(fd));
  }

  int fd{-1};
};

}  // namespace ara::exec
