#pragma once
/// The temporary directory of the tests and benchmarks: a fresh folder under TMPDIR (else
/// /tmp), removed with all it holds when the object goes. A folder that cannot be made
/// throws, so that nothing runs against a path that is not there.

#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): mkdtemp is POSIX, not in <cstdlib>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace orva_test {

class Temp_dir {
 public:
  explicit Temp_dir(std::string const& prefix = "orva_test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error{"mkdtemp " + pattern + ": " + std::strerror(errno)};
    }
    m_path = std::move(pattern);
  }
  ~Temp_dir() { remove(); }
  Temp_dir(Temp_dir const&) = delete;
  Temp_dir& operator=(Temp_dir const&) = delete;

  std::string const& path() const noexcept { return m_path; }
  /// Removes the folder with all it holds now, as the destructor would. For a process that
  /// ends without destructors: the child of a death test that ends in `std::exit`.
  void remove() const noexcept {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  /// The path of `name` inside the folder.
  std::string file(std::string const& name) const { return m_path + "/" + name; }
  /// Writes `text` as the whole of the file `name`, and gives its path.
  std::string write(std::string const& name, std::string const& text) const {
    std::ofstream{file(name), std::ios::binary} << text;
    return file(name);
  }

 private:
  std::string m_path;
};

}  // namespace orva_test
