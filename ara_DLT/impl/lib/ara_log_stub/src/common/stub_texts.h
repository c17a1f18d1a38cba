#pragma once
/// What the logging doubles share: the dummy context, the byte-span text, and static
/// storage for objects that must outlive every static destructor.

#include <new>
#include <string>
#include <utility>

#include "ara/core/span.h"
#include "ara/log/common.h"
#include "ara/log/logger.h"

/// The level's and the trace type's coloured names; each double has its own colours.
std::string LogLevelToString(ara::log::LogLevel level);
std::string TraceTypeToString(ara::log::TraceType type);

/// The dummy context "STUB" that the doubles' free functions log on, built on first use.
ara::log::Logger& GetDummyLogger() noexcept;
/// A double quote, each byte as two lower-case hexadecimal digits followed by "'", the
/// last "'" replaced by a double quote, then a blank.
std::string SpanByteToString(ara::core::Span<ara::core::Byte const> const& span);

namespace ara::log::stub {

/// Built once, never destroyed: usable from static destructors and exit handlers.
template <class T>
class Immortal {
 public:
  template <class... Args>
  explicit Immortal(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  Immortal(Immortal const&) = delete;
  Immortal& operator=(Immortal const&) = delete;
  T& get() noexcept { return *std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace ara::log::stub
