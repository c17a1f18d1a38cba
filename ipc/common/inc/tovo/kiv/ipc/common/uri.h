#pragma once
/// An IPC address: a scheme, a colon and a rest that the transport of that scheme reads
/// (for the Unix-domain sockets, the socket path). A plain value.

#include <string>

namespace tovo::kiv::ipc::common {

class Uri {
 public:
  explicit Uri(std::string text) : m_text{std::move(text)} {}

  /// The whole text.
  std::string string() const { return m_text; }
  /// The text before the first ':'; the whole text when there is none.
  std::string scheme() const;
  /// The text after the first ':'; the whole text when there is none.
  std::string remainder() const;

  /// Whole texts compare as std::string does.
  friend bool operator==(Uri const& a, Uri const& b) noexcept { return a.m_text == b.m_text; }
  friend bool operator!=(Uri const& a, Uri const& b) noexcept { return a.m_text != b.m_text; }
  friend bool operator<(Uri const& a, Uri const& b) noexcept { return a.m_text < b.m_text; }
  friend bool operator<=(Uri const& a, Uri const& b) noexcept { return a.m_text <= b.m_text; }
  friend bool operator>(Uri const& a, Uri const& b) noexcept { return a.m_text > b.m_text; }
  friend bool operator>=(Uri const& a, Uri const& b) noexcept { return a.m_text >= b.m_text; }

 private:
  std::string m_text;
};

}  // namespace tovo::kiv::ipc::common
