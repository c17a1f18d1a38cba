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
class Fd {
 public:
  explicit Fd(int fd = -1) noexcept : m_fd{fd} {}
  Fd(Fd&& other) noexcept : m_fd{std::exchange(other.m_fd, -1)} {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      close();
      m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
  }
  Fd(Fd const&) = delete;
  Fd& operator=(Fd const&) = delete;
  ~Fd() { close(); }
  int get() const noexcept { return m_fd; }

 private:
  void close() noexcept {
    if (m_fd >= 0) static_cast<void>(::close(m_fd));
    m_fd = -1;
  }
  int m_fd;
};

}  // namespace orva_bench
