/*
 * Splits a text at its first colon: "a:b:c" gives "a" and "b:c". Without a colon, both parts are
 * the whole text.
 */
#include "tovo/kiv/ipc/common/uri.h"

namespace tovo::kiv::ipc::common {

std::string Uri::scheme() const {
  auto const colon = m_text.find(':');
  return colon == std::string::npos ? m_text : m_text.substr(0, colon);
}

std::string Uri::remainder() const {
  auto const colon = m_text.find(':');
  return colon == std::string::npos ? m_text : m_text.substr(colon + 1);
}

}  // namespace tovo::kiv::ipc::common
