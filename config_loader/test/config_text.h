#pragma once
// The whole text of a found configuration, read through its rewinding stream, and a
// caller's stream that cannot seek, as a pipe cannot.

#include <istream>
#include <sstream>
#include <streambuf>
#include <string>

#include "tovo/kiv/configuration/config_stream.h"

inline std::string text_of(tovo::kiv::configuration::Config_stream const& c) {
  std::ostringstream out;
  out << c.get_stream().rdbuf();
  return out.str();
}

/// Holds its text in a buffer whose read position cannot be moved.
class Unseekable_stream : public std::istream {
 public:
  explicit Unseekable_stream(std::string text) : std::istream{nullptr}, buffer_{std::move(text)} { rdbuf(&buffer_); }

 private:
  struct Buffer : std::streambuf {
    explicit Buffer(std::string t) : text{std::move(t)} { setg(text.data(), text.data(), text.data() + text.size()); }
    std::string text;
  } buffer_;
};
