#pragma once
// A directory of the test's own under TMPDIR (or /tmp), removed with everything in it.

#include <cstdlib>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace orva_test {

class Temp_dir {
 public:
  Temp_dir() {
    char const* base = std::getenv("TMPDIR");
    std::string pattern = std::string{base != nullptr ? base : "/tmp"} + "/orva_ipc.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error{"mkdtemp"};
    m_path = pattern;
  }
  Temp_dir(Temp_dir const&) = delete;
  Temp_dir& operator=(Temp_dir const&) = delete;
  ~Temp_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  std::string const& path() const { return m_path; }
  std::string file(char const* name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

}  // namespace orva_test
