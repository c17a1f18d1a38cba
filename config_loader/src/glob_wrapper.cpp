/*
 * Passes the matches of a glob pattern to a callback, and escapes text that has to match itself.
 */
#include "tovo/kiv/configuration/glob_wrapper.h"

#include <glob.h>

#include "tovo/osal/posix.h"

namespace tovo::kiv::configuration {

void Glob_wrapper::match_glob_pattern(std::string const& pattern,
                                      std::function<void(std::string const&)> const& on_path) const {
  glob_t found{};
  if (tovo::osal::posix::glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found) != 0) return;
  // The destructor frees glob's result even when the callback throws.
  struct Release {
    glob_t* result;
    ~Release() { tovo::osal::posix::globfree(result); }
  } const release{&found};
  for (std::size_t i = 0; i < found.gl_pathc; ++i)
    on_path(found.gl_pathv[i]);
}

std::string escape_glob(std::string const& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    // "build[1]" becomes "build\[1]"; the "]" needs no escape, since without an open "[" it is an
    // ordinary character.
    if (c == '*' || c == '?' || c == '[' || c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

}  // namespace tovo::kiv::configuration
