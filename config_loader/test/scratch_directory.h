#pragma once
// A fresh directory under the test's temporary folder, made the working directory for
// the test's life; both are restored and the directory removed afterwards. The variable
// naming the configured directory is unset meanwhile.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

class Scratch_directory {
 public:
  Scratch_directory() : previous_{std::filesystem::current_path()} {
    std::string pattern = testing::TempDir() + "orva_config_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error{"mkdtemp " + pattern};
    path_ = std::filesystem::canonical(pattern);
    std::filesystem::current_path(path_);
    if (char const* value = std::getenv(variable)) saved_variable_ = value;
    ::unsetenv(variable);
  }
  ~Scratch_directory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    if (saved_variable_) ::setenv(variable, saved_variable_->c_str(), 1);
  }
  Scratch_directory(Scratch_directory const&) = delete;
  Scratch_directory& operator=(Scratch_directory const&) = delete;

  std::filesystem::path const& path() const { return path_; }
  /// Writes `text` to `relative`, making its directories.
  std::string write(std::string const& relative, std::string const& text) const {
    auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream{file} << text;
    return file.string();
  }

  static constexpr char const* variable = "TALV_ORVA_GENERAL_CONFIG_PATH";

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
  std::optional<std::string> saved_variable_;
};
