#pragma once
/// Static storage for an object that is built once and never destroyed, so that logging
/// from static destructors, exit handlers and threads still running at exit finds it intact.

#include <new>
#include <utility>

namespace ara::log {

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

}  // namespace ara::log
