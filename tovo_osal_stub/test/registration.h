#pragma once
// Helpers for the tests of both mock libraries: what a refused mock constructor says.

#include <functional>
#include <stdexcept>
#include <string>

/// The text of the std::logic_error that `construct` throws, or "no error".
inline std::string registration_error(std::function<void()> const& construct) {
  try {
    construct();
  } catch (std::logic_error const& error) {
    return error.what();
  }
  return "no error";
}

/// Constructs two objects of `Mock` with the same arguments, the second while the first lives.
template <class Mock, class... Flag>
std::function<void()> twice(Flag... flag) {
  return [=] {
    Mock first(flag...);
    Mock second(flag...);
  };
}
