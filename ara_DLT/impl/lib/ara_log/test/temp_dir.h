#pragma once
/// A temporary directory of the test's own, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ara::log::test {

class Temp_dir {
 public:
  Temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orva_log.XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string{};
  }
  ~Temp_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Temp_dir(Temp_dir const&) = delete;
  Temp_dir& operator=(Temp_dir const&) = delete;

  std::string const& path() const noexcept { return path_; }
  std::string file(std::string const& name) const { return path_ + "/" + name; }

  std::string write(std::string const& name, std::string const& text) const {
    std::ofstream{file(name), std::ios::binary} << text;
    return file(name);
  }

 private:
  std::string path_;
};

inline std::vector<std::uint8_t> read_bytes(std::string const& path) {
  std::ifstream in{path, std::ios::binary};
  return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

}  // namespace ara::log::test
