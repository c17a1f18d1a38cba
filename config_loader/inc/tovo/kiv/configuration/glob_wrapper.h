#pragma once
/// Path matching by glob pattern, behind an interface so that tests can script it.

#include <functional>
#include <string>

namespace tovo::kiv::configuration {

class Glob_wrapper_interface {
 public:
  virtual ~Glob_wrapper_interface() = default;
  /// Calls `on_path` once for each path matching `pattern`, in the system's order
  /// (unsorted). No match and errors of the search report nothing.
  virtual void match_glob_pattern(std::string const& pattern,
                                  std::function<void(std::string const&)> const& on_path) const = 0;

 protected:
  Glob_wrapper_interface() = default;
  Glob_wrapper_interface(Glob_wrapper_interface const&) = default;
  Glob_wrapper_interface& operator=(Glob_wrapper_interface const&) = default;
};

/// The search through the OS abstraction's glob.
class Glob_wrapper final : public Glob_wrapper_interface {
 public:
  void match_glob_pattern(std::string const& pattern,
                          std::function<void(std::string const&)> const& on_path) const override;
};

/// `text` with the glob characters * ? [ and \ escaped, so that a pattern built from it
/// matches it literally.
std::string escape_glob(std::string const& text);

}  // namespace tovo::kiv::configuration
