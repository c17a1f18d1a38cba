#pragma once
/// Command lines that tests hand to a shell (std::system, popen) name paths that may hold
/// blanks, quotes or glob characters (the run's TMPDIR, the build folder): each goes in as
/// one word.

#include <string>
#include <string_view>

namespace orva_test {

/// `text` as one shell word that the shell reads back unchanged.
inline std::string shell_word(std::string_view text) {
  std::string word{"'"};
  for (char const c : text) {
    word += c == '\'' ? std::string_view{"'\\''"} : std::string_view{&c, 1};
  }
  return word + "'";
}

}  // namespace orva_test
