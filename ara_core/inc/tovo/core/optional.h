#pragma once
/// An optional value that never allocates. Its layout is part of the interface: the
/// presence flag first, then the value, alive only while the flag is set. It behaves as
/// std::optional and shares its tag types (std::nullopt, std::in_place). Each copy, move
/// and the destructor is trivial where T's is, so an optional of a trivially copyable T is
/// trivially copyable; so is one of a T whose copies are trivial and whose assignments
/// are deleted (a const int), where the standard leaves that to the library. A copy is
/// noexcept wherever T's is (the standard library's only where the copy is trivial).

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "tovo/core/detail/unusable.h"
#include "tovo/core/expects.h"
#include "tovo/core/throw_or_terminate.h"

namespace tovo::core {

namespace optional_detail {
template <class T>
using remove_cvref_t = std::remove_cv_t<std::remove_reference_t<T>>;
}  // namespace optional_detail

namespace optional_detail {
/// The presence flag, then the value, alive only while the flag is set. Over a trivially
/// destructible T the destructor is trivial, so that an optional is a literal type.
template <class T, bool = std::is_trivially_destructible_v<T>>
struct Storage {
  constexpr Storage() noexcept : unset_{} {}
  template <class... Args>
  constexpr explicit Storage(std::in_place_t, Args&&... args) : present_{true}, value_(std::forward<Args>(args)...) {}

  bool present_{false};
  union {
    char unset_;
    T value_;
  };
};
template <class T>
struct Storage<T, false> {
  constexpr Storage() noexcept : unset_{} {}
  template <class... Args>
  constexpr explicit Storage(std::in_place_t, Args&&... args) : present_{true}, value_(std::forward<Args>(args)...) {}
  Storage(Storage const&) = default;
  Storage& operator=(Storage const&) = default;
  ~Storage() {
    if (present_) value_.~T();
  }

  bool present_{false};
  union {
    char unset_;
    T value_;
  };
};

/// What every optional does to its storage.
template <class T>
struct Operations : Storage<T> {
  using Storage<T>::Storage;

  /// Makes the value in place; the cast lets a const T be made there too.
  template <class... Args>
  void construct(Args&&... args) {
    ::new (const_cast<void*>(static_cast<void const volatile*>(std::addressof(this->value_))))
        T(std::forward<Args>(args)...);
    this->present_ = true;
  }
  template <class U>
  void assign(U&& value) {
    if (this->present_) {
      this->value_ = std::forward<U>(value);
    } else {
      construct(std::forward<U>(value));
    }
  }
  void reset() noexcept {
    if (this->present_) {
      this->value_.~T();
      this->present_ = false;
    }
  }
};

// NOLINTBEGIN(performance-noexcept-move-constructor): each move is as nothrow as T's, no more
// The copies and moves of an optional, one layer for each: the implicit one wherever T's
// own is trivial, so that the optional's is trivial too, as in std::optional; otherwise
// one of its own, offered only as far as T allows it. Each layer takes the others as the
// layer below gives them.
template <class T, bool = std::is_trivially_copy_constructible_v<T>>
struct Copy_constructing : Operations<T> {
  using Operations<T>::Operations;
};
template <class T>
struct Copy_constructing<T, false> : Operations<T> {
  using Operations<T>::Operations;
  Copy_constructing() = default;
  Copy_constructing(detail::source_if<std::is_copy_constructible_v<T>, Copy_constructing> const& other) noexcept(
      std::is_nothrow_copy_constructible_v<T>) {
    if (other.present_) this->construct(other.value_);
  }
  Copy_constructing(Copy_constructing&&) = default;
  Copy_constructing& operator=(Copy_constructing const&) = default;
  Copy_constructing& operator=(Copy_constructing&&) = default;
  ~Copy_constructing() = default;
};

template <class T, bool = std::is_trivially_move_constructible_v<T>>
struct Move_constructing : Copy_constructing<T> {
  using Copy_constructing<T>::Copy_constructing;
};
template <class T>
struct Move_constructing<T, false> : Copy_constructing<T> {
  using Copy_constructing<T>::Copy_constructing;
  Move_constructing() = default;
  Move_constructing(Move_constructing const&) = default;
  Move_constructing(detail::source_if<std::is_move_constructible_v<T>, Move_constructing>&& other) noexcept(
      std::is_nothrow_move_constructible_v<T>) {
    if (other.present_) this->construct(std::move(other.value_));
  }
  Move_constructing& operator=(Move_constructing const&) = default;
  Move_constructing& operator=(Move_constructing&&) = default;
  ~Move_constructing() = default;
};

template <class T, bool = std::is_trivially_copy_constructible_v<T>&& std::is_trivially_copy_assignable_v<T>&&
                       std::is_trivially_destructible_v<T>>
struct Copy_assigning : Move_constructing<T> {
  using Move_constructing<T>::Move_constructing;
};
template <class T>
struct Copy_assigning<T, false> : Move_constructing<T> {
  using Move_constructing<T>::Move_constructing;
  Copy_assigning() = default;
  Copy_assigning(Copy_assigning const&) = default;
  Copy_assigning(Copy_assigning&&) = default;
  Copy_assigning& operator=(
      detail::source_if<std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>, Copy_assigning> const& other) {
    if (other.present_) {
      this->assign(other.value_);
    } else {
      this->reset();
    }
    return *this;
  }
  Copy_assigning& operator=(Copy_assigning&&) = default;
  ~Copy_assigning() = default;
};

template <class T, bool = std::is_trivially_move_constructible_v<T>&& std::is_trivially_move_assignable_v<T>&&
                       std::is_trivially_destructible_v<T>>
struct Copying : Copy_assigning<T> {
  using Copy_assigning<T>::Copy_assigning;
};
template <class T>
struct Copying<T, false> : Copy_assigning<T> {
  using Copy_assigning<T>::Copy_assigning;
  Copying() = default;
  Copying(Copying const&) = default;
  Copying(Copying&&) = default;
  Copying& operator=(Copying const&) = default;
  Copying& operator=(
      detail::source_if<std::is_move_constructible_v<T> && std::is_move_assignable_v<T>, Copying>&&
          other) noexcept(std::is_nothrow_move_assignable_v<T>&& std::is_nothrow_move_constructible_v<T>) {
    if (other.present_) {
      this->assign(std::move(other.value_));
    } else {
      this->reset();
    }
    return *this;
  }
  ~Copying() = default;
};
// NOLINTEND(performance-noexcept-move-constructor)
}  // namespace optional_detail

template <class T>
class optional : private optional_detail::Copying<T> {
  static_assert(!std::is_reference_v<T> && !std::is_same_v<std::remove_cv_t<T>, std::nullopt_t> &&
                !std::is_same_v<std::remove_cv_t<T>, std::in_place_t>);
  using Base = optional_detail::Copying<T>;
  using Base::assign;
  using Base::construct;
  using Base::present_;
  using Base::value_;

  /// A value from which T is constructed: anything but an optional or the in-place tag.
  template <class U>
  static constexpr bool takes_value =
      std::is_constructible_v<T, U&&> && !std::is_same_v<optional_detail::remove_cvref_t<U>, optional> &&
      !std::is_same_v<optional_detail::remove_cvref_t<U>, std::in_place_t>;
  /// A value that is assigned to T. A scalar of T's own type is left to the move assignment,
  /// so that `o = {}` empties `o` instead of storing a zero.
  template <class U>
  static constexpr bool assigns_value = std::is_constructible_v<T, U&&>&& std::is_assignable_v<T&, U&&> &&
                                        !std::is_same_v<optional_detail::remove_cvref_t<U>, optional> &&
                                        !(std::is_scalar_v<T> && std::is_same_v<T, std::decay_t<U>>);
  /// Whether T is made or assigned from an optional<U> as a whole, in any of its forms: then
  /// the conversions that unwrap an optional<U> stand aside, as in std::optional.
  template <class U>
  static constexpr bool made_from_optional =
      std::is_constructible_v<T, optional<U>&> || std::is_constructible_v<T, optional<U> const&> ||
      std::is_constructible_v<T, optional<U>&&> || std::is_constructible_v<T, optional<U> const&&> ||
      std::is_convertible_v<optional<U>&, T> || std::is_convertible_v<optional<U> const&, T> ||
      std::is_convertible_v<optional<U>&&, T> || std::is_convertible_v<optional<U> const&&, T>;
  template <class U>
  static constexpr bool assigned_from_optional =
      std::is_assignable_v<T&, optional<U>&> || std::is_assignable_v<T&, optional<U> const&> ||
      std::is_assignable_v<T&, optional<U>&&> || std::is_assignable_v<T&, optional<U> const&&>;
  /// An optional<U> whose value, given as Source (U const& or U&&), makes a T.
  template <class U, class Source>
  static constexpr bool unwraps = !std::is_same_v<T, U> && std::is_constructible_v<T, Source> && !made_from_optional<U>;
  template <class U, class Source>
  static constexpr bool unwraps_into_assignment =
      unwraps<U, Source>&& std::is_assignable_v<T&, Source> && !assigned_from_optional<U>;

 public:
  using value_type = T;

  /// Copyable and assignable only as far as T is, trivially so where T is.
  constexpr optional() noexcept {}  // NOLINT(modernize-use-equals-default): the union member stays unset
  constexpr optional(std::nullopt_t) noexcept {}
  template <class... Args, std::enable_if_t<std::is_constructible_v<T, Args&&...>, int> = 0>
  constexpr explicit optional(std::in_place_t, Args&&... args) noexcept(std::is_nothrow_constructible_v<T, Args&&...>)
      : Base(std::in_place, std::forward<Args>(args)...) {}
  template <class E, class... Args,
            std::enable_if_t<std::is_constructible_v<T, std::initializer_list<E>&, Args&&...>, int> = 0>
  constexpr explicit optional(std::in_place_t, std::initializer_list<E> list, Args&&... args) noexcept(
      std::is_nothrow_constructible_v<T, std::initializer_list<E>&, Args&&...>)
      : Base(std::in_place, list, std::forward<Args>(args)...) {}
  /// Holds T made from `value`; explicit when `value` does not convert to T implicitly.
  template <class U = T, std::enable_if_t<takes_value<U> && std::is_convertible_v<U&&, T>, int> = 0>
  constexpr optional(U&& value) noexcept(std::is_nothrow_constructible_v<T, U&&>)
      : Base(std::in_place, std::forward<U>(value)) {}
  template <class U = T, std::enable_if_t<takes_value<U> && !std::is_convertible_v<U&&, T>, int> = 0>
  constexpr explicit optional(U&& value) noexcept(std::is_nothrow_constructible_v<T, U&&>)
      : Base(std::in_place, std::forward<U>(value)) {}
  /// Holds T made from the value of `other`, if any; explicit when that value does not
  /// convert to T implicitly.
  template <class U, std::enable_if_t<unwraps<U, U const&> && std::is_convertible_v<U const&, T>, int> = 0>
  // NOLINTNEXTLINE(google-explicit-constructor): implicit as the value's conversion
  optional(optional<U> const& other) noexcept(std::is_nothrow_constructible_v<T, U const&>) {
    if (other) construct(*other);
  }
  template <class U, std::enable_if_t<unwraps<U, U const&> && !std::is_convertible_v<U const&, T>, int> = 0>
  explicit optional(optional<U> const& other) noexcept(std::is_nothrow_constructible_v<T, U const&>) {
    if (other) construct(*other);
  }
  template <class U, std::enable_if_t<unwraps<U, U&&> && std::is_convertible_v<U&&, T>, int> = 0>
  // NOLINTNEXTLINE(google-explicit-constructor): implicit as the value's conversion
  optional(optional<U>&& other) noexcept(std::is_nothrow_constructible_v<T, U&&>) {
    if (other) construct(*std::move(other));
  }
  template <class U, std::enable_if_t<unwraps<U, U&&> && !std::is_convertible_v<U&&, T>, int> = 0>
  explicit optional(optional<U>&& other) noexcept(std::is_nothrow_constructible_v<T, U&&>) {
    if (other) construct(*std::move(other));
  }
  optional& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  template <class U = T, std::enable_if_t<assigns_value<U>, int> = 0>
  optional& operator=(U&& value) noexcept(
      std::is_nothrow_constructible_v<T, U&&>&& std::is_nothrow_assignable_v<T&, U&&>) {
    assign(std::forward<U>(value));
    return *this;
  }

  /// Takes the value of `other`, if any, converted to T; empties this one otherwise.
  template <class U, std::enable_if_t<unwraps_into_assignment<U, U const&>, int> = 0>
  optional& operator=(optional<U> const& other) noexcept(
      std::is_nothrow_constructible_v<T, U const&>&& std::is_nothrow_assignable_v<T&, U const&>) {
    if (other) {
      assign(*other);
    } else {
      reset();
    }
    return *this;
  }
  template <class U, std::enable_if_t<unwraps_into_assignment<U, U&&>, int> = 0>
  optional& operator=(optional<U>&& other) noexcept(
      std::is_nothrow_constructible_v<T, U&&>&& std::is_nothrow_assignable_v<T&, U&&>) {
    if (other) {
      assign(*std::move(other));
    } else {
      reset();
    }
    return *this;
  }

  /// Destroys the held value, then makes a new one; when that throws, the optional is empty.
  template <class... Args, std::enable_if_t<std::is_constructible_v<T, Args&&...>, int> = 0>
  T& emplace(Args&&... args) noexcept(std::is_nothrow_constructible_v<T, Args&&...>) {
    reset();
    construct(std::forward<Args>(args)...);
    return value_;
  }
  template <class E, class... Args,
            std::enable_if_t<std::is_constructible_v<T, std::initializer_list<E>&, Args&&...>, int> = 0>
  T& emplace(std::initializer_list<E> list,
             Args&&... args) noexcept(std::is_nothrow_constructible_v<T, std::initializer_list<E>&, Args&&...>) {
    reset();
    construct(list, std::forward<Args>(args)...);
    return value_;
  }
  void reset() noexcept { Base::reset(); }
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
  constexpr T& value() & { return checked(); }
  constexpr T const& value() const& { return const_cast<optional*>(this)->checked(); }
  constexpr T&& value() && { return std::move(checked()); }
  constexpr T const&& value() const&& { return std::move(const_cast<optional*>(this)->checked()); }
  /// The value, or `fallback` converted implicitly to T.
  template <class U, std::enable_if_t<std::is_convertible_v<U&&, T>, int> = 0>
  constexpr T value_or(U&& fallback) const& {
    return present_ ? value_ : static_cast<T>(std::forward<U>(fallback));
  }
  template <class U, std::enable_if_t<std::is_convertible_v<U&&, T>, int> = 0>
  constexpr T value_or(U&& fallback) && {
    return present_ ? std::move(value_) : static_cast<T>(std::forward<U>(fallback));
  }

  /// Unchecked access; an empty optional stops the process.
  constexpr T& operator*() & { return present_or_stop(); }
  constexpr T const& operator*() const& { return const_cast<optional*>(this)->present_or_stop(); }
  constexpr T&& operator*() && { return std::move(present_or_stop()); }
  constexpr T const&& operator*() const&& { return std::move(const_cast<optional*>(this)->present_or_stop()); }
  constexpr T* operator->() { return std::addressof(present_or_stop()); }
  constexpr T const* operator->() const { return std::addressof(**this); }

 private:
  constexpr T& checked() {
    if (!present_) throw_or_terminate<std::bad_optional_access>();
    return value_;
  }
  constexpr T& present_or_stop() {
    ORVA_EXPECTS(present_);
    return value_;
  }
};

template <class T>
optional(T) -> optional<T>;

namespace optional_detail {
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<optional<T>> : std::true_type {};

/// bool, when `Op` compares an L with an R.
template <class Op, class L, class R>
using comparison = std::enable_if_t<std::is_invocable_r_v<bool, Op, L const&, R const&>, bool>;
/// bool, when `Op` compares an L with an R and V, one of them, is a plain value: neither an
/// optional nor std::nullopt.
template <class Op, class L, class R, class V>
using value_comparison =
    comparison<Op, std::enable_if_t<!is_optional<V>::value && !std::is_same_v<V, std::nullopt_t>, L>, R>;

template <class T>
struct Value_hash {
  std::size_t operator()(optional<T> const& o) const
      noexcept(noexcept(std::hash<std::remove_const_t<T>>{}(std::declval<T const&>()))) {
    return o ? std::hash<std::remove_const_t<T>>{}(*o) : empty_hash;
  }
  static constexpr std::size_t empty_hash = 0;
};
struct Disabled_hash {
  Disabled_hash() = delete;
  Disabled_hash(Disabled_hash const&) = delete;
  Disabled_hash& operator=(Disabled_hash const&) = delete;
  ~Disabled_hash() = delete;
};

template <class T>
constexpr T const* address(optional<T> const& o) noexcept {
  return o ? std::addressof(*o) : nullptr;
}

/// Compares two values with `Op` when both are there; otherwise an absent value orders
/// before a present one and equals another absent one, as in std::optional.
template <class Op, class L, class R>
constexpr bool compare(L const* a, R const* b) {
  if (a != nullptr && b != nullptr) return Op{}(*a, *b);
  return Op{}(a != nullptr, b != nullptr);
}
}  // namespace optional_detail

// The comparisons of std::optional, each of the five forms of each operator forwarding to
// optional_detail::compare: optional with optional, with std::nullopt on either side, and
// with a value on either side.
#define ORVA_OPTIONAL_COMPARISON(op, Op)                                                                          \
  template <class T, class U>                                                                                     \
  constexpr auto operator op(optional<T> const& a, optional<U> const& b)->optional_detail::comparison<Op, T, U> { \
    return optional_detail::compare<Op>(optional_detail::address(a), optional_detail::address(b));                \
  }                                                                                                               \
  template <class T>                                                                                              \
  constexpr bool operator op(optional<T> const& a, std::nullopt_t) noexcept {                                     \
    return optional_detail::compare<Op>(optional_detail::address(a), static_cast<T const*>(nullptr));             \
  }                                                                                                               \
  template <class T>                                                                                              \
  constexpr bool operator op(std::nullopt_t, optional<T> const& b) noexcept {                                     \
    return optional_detail::compare<Op>(static_cast<T const*>(nullptr), optional_detail::address(b));             \
  }                                                                                                               \
  template <class T, class U>                                                                                     \
  constexpr auto operator op(optional<T> const& a, U const& b)->optional_detail::value_comparison<Op, T, U, U> {  \
    return optional_detail::compare<Op>(optional_detail::address(a), std::addressof(b));                          \
  }                                                                                                               \
  template <class T, class U>                                                                                     \
  constexpr auto operator op(U const& a, optional<T> const& b)->optional_detail::value_comparison<Op, U, T, U> {  \
    return optional_detail::compare<Op>(std::addressof(a), optional_detail::address(b));                          \
  }
ORVA_OPTIONAL_COMPARISON(==, std::equal_to<>)
ORVA_OPTIONAL_COMPARISON(!=, std::not_equal_to<>)
ORVA_OPTIONAL_COMPARISON(<, std::less<>)
ORVA_OPTIONAL_COMPARISON(<=, std::less_equal<>)
ORVA_OPTIONAL_COMPARISON(>, std::greater<>)
ORVA_OPTIONAL_COMPARISON(>=, std::greater_equal<>)
#undef ORVA_OPTIONAL_COMPARISON
/// Swaps what T can swap; for any other T, std::swap too is refused.
template <class T, std::enable_if_t<std::is_move_constructible_v<T> && std::is_swappable_v<T>, int> = 0>
void swap(optional<T>& a, optional<T>& b) noexcept(noexcept(a.swap(b))) {
  a.swap(b);
}
template <class T, std::enable_if_t<!(std::is_move_constructible_v<T> && std::is_swappable_v<T>), int> = 0>
void swap(optional<T>& a, optional<T>& b) = delete;

}  // namespace tovo::core

/// Hashes the value of an optional; every empty optional hashes alike. Enabled when T's
/// hash is, as for std::optional.
template <class T>
struct std::hash<tovo::core::optional<T>>
    : std::conditional_t<std::is_default_constructible_v<std::hash<std::remove_const_t<T>>>,
                         tovo::core::optional_detail::Value_hash<T>, tovo::core::optional_detail::Disabled_hash> {};
