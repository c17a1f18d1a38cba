#pragma once
/// An optional value that never allocates. Its layout is part of the interface: the
/// presence flag first, then the value, alive only while the flag is set. It behaves as
/// std::optional and shares its tag types (std::nullopt, std::in_place).

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "tovo/core/expects.h"
#include "tovo/core/throw_or_terminate.h"

namespace tovo::core {

template <class T>
class optional {
  static_assert(!std::is_reference_v<T> && !std::is_same_v<std::remove_cv_t<T>, std::nullopt_t>);

  class Not_copyable {
    explicit Not_copyable() = default;
  };
  using Copy_source = std::conditional_t<std::is_copy_constructible_v<T>, optional, Not_copyable>;

 public:
  using value_type = T;

  constexpr optional() noexcept {}  // NOLINT(modernize-use-equals-default): the union member stays unset
  constexpr optional(std::nullopt_t) noexcept {}
  /// Copyable only when T is (see Variant for the form).
  optional(Copy_source const& other) {
    if (other.present_) construct(other.value_);
  }
  optional(optional&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (other.present_) construct(std::move(other.value_));
  }
  template <class... Args>
  explicit optional(std::in_place_t, Args&&... args) {
    construct(std::forward<Args>(args)...);
  }
  template <class U = T,
            std::enable_if_t<std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, optional> &&
                                 !std::is_same_v<std::decay_t<U>, std::in_place_t>,
                             int> = 0>
  optional(U&& value) {
    construct(std::forward<U>(value));
  }
  ~optional() { reset(); }

  optional& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  optional& operator=(Copy_source const& other) {
    if (other.present_) {
      assign(other.value_);
    } else {
      reset();
    }
    return *this;
  }
  optional& operator=(optional&& other) noexcept(
      std::is_nothrow_move_assignable_v<T>&& std::is_nothrow_move_constructible_v<T>) {
    if (other.present_) {
      assign(std::move(other.value_));
    } else {
      reset();
    }
    return *this;
  }
  template <class U = T, std::enable_if_t<!std::is_same_v<std::decay_t<U>, optional> &&
                                              std::is_constructible_v<T, U&&> && std::is_assignable_v<T&, U&&>,
                                          int> = 0>
  optional& operator=(U&& value) {
    assign(std::forward<U>(value));
    return *this;
  }

  template <class... Args>
  T& emplace(Args&&... args) {
    reset();
    construct(std::forward<Args>(args)...);
    return value_;
  }
  void reset() noexcept {
    if (present_) {
      value_.~T();
      present_ = false;
    }
  }
  void swap(optional& other) noexcept(std::is_nothrow_move_constructible_v<T>&& std::is_nothrow_swappable_v<T>) {
    if (present_ && other.present_) {
      using std::swap;
      swap(value_, other.value_);
    } else if (present_) {
      other.construct(std::move(value_));
      reset();
    } else if (other.present_) {
      construct(std::move(other.value_));
      other.reset();
    }
  }

  constexpr bool has_value() const noexcept { return present_; }
  constexpr explicit operator bool() const noexcept { return present_; }

  /// Throws std::bad_optional_access when empty.
  T& value() & { return checked(); }
  T const& value() const& { return const_cast<optional*>(this)->checked(); }
  T&& value() && { return std::move(checked()); }
  template <class U>
  T value_or(U&& fallback) const& {
    return present_ ? value_ : static_cast<T>(std::forward<U>(fallback));
  }
  template <class U>
  T value_or(U&& fallback) && {
    return present_ ? std::move(value_) : static_cast<T>(std::forward<U>(fallback));
  }

  /// Unchecked access; an empty optional stops the process.
  T& operator*() & { return present_or_stop(); }
  T const& operator*() const& { return const_cast<optional*>(this)->present_or_stop(); }
  T&& operator*() && { return std::move(present_or_stop()); }
  T* operator->() { return std::addressof(present_or_stop()); }
  T const* operator->() const { return std::addressof(**this); }

 private:
  template <class... Args>
  void construct(Args&&... args) {
    ::new (static_cast<void*>(std::addressof(value_))) T(std::forward<Args>(args)...);
    present_ = true;
  }
  template <class U>
  void assign(U&& value) {
    if (present_) {
      value_ = std::forward<U>(value);
    } else {
      construct(std::forward<U>(value));
    }
  }
  T& checked() {
    if (!present_) throw_or_terminate<std::bad_optional_access>();
    return value_;
  }
  T& present_or_stop() {
    ORVA_EXPECTS(present_);
    return value_;
  }

  bool present_{false};
  union {
    char unset_{};
    T value_;
  };
};

template <class T>
optional(T) -> optional<T>;

template <class T, class U>
bool operator==(optional<T> const& a, optional<U> const& b) {
  return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
}
template <class T, class U>
bool operator!=(optional<T> const& a, optional<U> const& b) {
  return !(a == b);
}
template <class T, class U>
bool operator<(optional<T> const& a, optional<U> const& b) {
  return b.has_value() && (!a.has_value() || *a < *b);
}
template <class T, class U>
bool operator>(optional<T> const& a, optional<U> const& b) {
  return b < a;
}
template <class T, class U>
bool operator<=(optional<T> const& a, optional<U> const& b) {
  return !(b < a);
}
template <class T, class U>
bool operator>=(optional<T> const& a, optional<U> const& b) {
  return !(a < b);
}
template <class T>
bool operator==(optional<T> const& a, std::nullopt_t) noexcept {
  return !a.has_value();
}
template <class T>
bool operator!=(optional<T> const& a, std::nullopt_t) noexcept {
  return a.has_value();
}
template <class T, class U, std::enable_if_t<!std::is_same_v<U, std::nullopt_t>, int> = 0>
bool operator==(optional<T> const& a, U const& b) {
  return a.has_value() && *a == b;
}
template <class T, class U, std::enable_if_t<!std::is_same_v<U, std::nullopt_t>, int> = 0>
bool operator!=(optional<T> const& a, U const& b) {
  return !(a == b);
}
template <class T>
void swap(optional<T>& a, optional<T>& b) noexcept(noexcept(a.swap(b))) {
  a.swap(b);
}

}  // namespace tovo::core
