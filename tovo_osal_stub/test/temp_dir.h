#pragma once
// A directory of the test's own, removed with everything in it; also used by the
// interposer tests.

#include <cstdlib>

#include <filesystem>
#include <string>

class Temp_dir {
 public:
  Temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mock_test.XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~Temp_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Temp_dir(Temp_dir const&) = delete;
  Temp_dir& operator=(Temp_dir const&) = delete;

  std::string file(char const* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
