#pragma once
// What the benchmarks share: a scratch directory and a descriptor that closes itself.
// A benchmark that cannot set itself up stops the run at once: its figures would mean
// nothing.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "tovo/core/detail/unique_fd.h"

namespace orva_bench {

/// A new directory under $TMPDIR (else /tmp), removed with all it holds when destroyed.
class Temp_dir {
 public:
  explicit Temp_dir(char const* prefix) {
    char const* base = std::getenv("TMPDIR");
    std::string pattern = std::string{base != nullptr ? base : "/tmp"} + "/" + prefix + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    m_path = std::move(pattern);
  }
  Temp_dir(Temp_dir const&) = delete;
  Temp_dir& operator=(Temp_dir const&) = delete;
  ~Temp_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  std::string const& path() const { return m_path; }

 private:
  std::string m_path;
};

/// Owns a descriptor and closes it when destroyed; a negative one is none.
using Fd = tovo::core::detail::Unique_fd;

}  // namespace orva_bench
