#pragma once
/// The result of a fallible operation: a value of T (nothing when T is void) or an error
/// of E. It is an ara::core::Variant whose alternative 0 is the value (Monostate for void)
/// and alternative 1 the error, and it never allocates. A result of void default-constructs
/// to success; a result of a value has no default. A result holds a value or an error
/// after any exception: an emplace whose constructor throws leaves it as it was.

#include <type_traits>
#include <utility>

#include "ara/core/variant.h"
#include "tovo/core/detail/unusable.h"
#include "tovo/core/error_code.h"
#include "tovo/core/expects.h"

namespace tovo::core {

namespace result_detail {
template <class E, class = void>
struct throws_itself : std::false_type {};
template <class E>
struct throws_itself<E, std::void_t<decltype(std::declval<E const&>().ThrowAsException())>> : std::true_type {};

/// Moves `made` into alternative I; a move that throws ends the process, as in the variant.
template <std::size_t I, class V, class A>
void move_in(V& storage, A& made) noexcept {
  storage.template emplace<I>(std::move(made));
}

/// Makes alternative I of `storage`. A constructor that may throw runs beside the old
/// alternative, which is replaced only once the new one exists.
template <std::size_t I, class V, class... Args>
void emplace_or_keep(V& storage, Args&&... args) {
  using Alternative = std::variant_alternative_t<I, V>;
  if constexpr (std::is_nothrow_constructible_v<Alternative, Args&&...>) {
    storage.template emplace<I>(std::forward<Args>(args)...);
  } else {
    Alternative made(std::forward<Args>(args)...);
    move_in<I>(storage, made);
  }
}
}  // namespace result_detail

template <class T, class E = Error_code>
class [[nodiscard]] Result {
  static_assert(!std::is_reference_v<T> && !std::is_void_v<E>);
  /// What a bare error is taken from. When the value and the error are of one type, a bare
  /// one is the value: an error is then made with FromError and compared through Error().
  using Error_argument =
      std::conditional_t<std::is_same_v<std::remove_cv_t<T>, std::remove_cv_t<E>>, detail::Unusable, E>;

 public:
  using value_type = T;
  using error_type = E;

  Result(T const& value) : storage_{std::in_place_index<0>, value} {}
  Result(T&& value) : storage_{std::in_place_index<0>, std::move(value)} {}
  explicit Result(Error_argument const& error) : storage_{std::in_place_index<1>, error} {}
  explicit Result(Error_argument&& error) : storage_{std::in_place_index<1>, std::move(error)} {}

  template <class... Args>
  static Result FromValue(Args&&... args) {
    return Result{std::in_place_index<0>, std::forward<Args>(args)...};
  }
  template <class... Args>
  static Result FromError(Args&&... args) {
    return Result{std::in_place_index<1>, std::forward<Args>(args)...};
  }

  template <class... Args, std::enable_if_t<std::is_constructible_v<T, Args&&...>, int> = 0>
  void EmplaceValue(Args&&... args) {
    result_detail::emplace_or_keep<0>(storage_, std::forward<Args>(args)...);
  }
  template <class... Args, std::enable_if_t<std::is_constructible_v<E, Args&&...>, int> = 0>
  void EmplaceError(Args&&... args) {
    result_detail::emplace_or_keep<1>(storage_, std::forward<Args>(args)...);
  }
  void Swap(Result& other) noexcept { storage_.swap(other.storage_); }

  bool HasValue() const noexcept { return storage_.index() == 0; }
  explicit operator bool() const noexcept { return HasValue(); }

  /// The value; calling it on an error result stops the process.
  T const& Value() const& { return *value_ptr(); }
  T& Value() & { return *value_ptr(); }
  T&& Value() && { return std::move(*value_ptr()); }
  T const& operator*() const& { return Value(); }
  T& operator*() & { return Value(); }
  T&& operator*() && { return std::move(*this).Value(); }
  T const* operator->() const { return value_ptr(); }
  T* operator->() { return value_ptr(); }

  /// The error; calling it on a value result stops the process.
  E const& Error() const& { return *error_ptr(); }
  E&& Error() && { return std::move(*error_ptr()); }

  /// The value, or `fallback` converted implicitly (as std::optional's value_or does).
  template <class U, std::enable_if_t<std::is_convertible_v<U&&, T>, int> = 0>
  T ValueOr(U&& fallback) const& {
    return HasValue() ? Value() : static_cast<T>(std::forward<U>(fallback));
  }
  template <class U, std::enable_if_t<std::is_convertible_v<U&&, T>, int> = 0>
  T ValueOr(U&& fallback) && {
    return HasValue() ? std::move(*this).Value() : static_cast<T>(std::forward<U>(fallback));
  }
  template <class G, std::enable_if_t<std::is_convertible_v<G&&, E>, int> = 0>
  E ErrorOr(G&& fallback) const& {
    return HasValue() ? static_cast<E>(std::forward<G>(fallback)) : Error();
  }

  /// The value, or the error thrown as its domain's exception.
  T const& ValueOrThrow() const& {
    throw_if_error();
    return Value();
  }
  T&& ValueOrThrow() && {
    throw_if_error();
    return std::move(*this).Value();
  }

  friend bool operator==(Result const& a, Result const& b) { return a.storage_ == b.storage_; }
  friend bool operator!=(Result const& a, Result const& b) { return !(a == b); }
  friend bool operator==(Result const& a, T const& b) { return a.HasValue() && a.Value() == b; }
  friend bool operator!=(Result const& a, T const& b) { return !(a == b); }
  friend bool operator==(Result const& a, Error_argument const& b) { return !a.HasValue() && a.Error() == b; }
  friend bool operator!=(Result const& a, Error_argument const& b) { return !(a == b); }

  /// The underlying variant, for code that inspects the alternative index directly.
  ara::core::Variant<T, E> const& variant() const noexcept { return storage_; }

 private:
  template <std::size_t I, class... Args>
  explicit Result(std::in_place_index_t<I> i, Args&&... args) : storage_{i, std::forward<Args>(args)...} {}

  T* value_ptr() {
    ORVA_EXPECTS(storage_.index() == 0);
    return storage_.template ptr<0>();
  }
  T const* value_ptr() const {
    ORVA_EXPECTS(storage_.index() == 0);
    return storage_.template ptr<0>();
  }
  E* error_ptr() {
    ORVA_EXPECTS(storage_.index() == 1);
    return storage_.template ptr<1>();
  }
  E const* error_ptr() const {
    ORVA_EXPECTS(storage_.index() == 1);
    return storage_.template ptr<1>();
  }
  void throw_if_error() const {
    static_assert(result_detail::throws_itself<E>::value, "ValueOrThrow needs an error that can throw itself");
    if (!HasValue()) Error().ThrowAsException();
  }

  ara::core::Variant<T, E> storage_;
};

/// A result without a value: success by default, or an error.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  /// Success, with the error's storage zeroed.
  Result() noexcept : storage_{} {}
  explicit Result(E const& error) : storage_{std::in_place_index<1>, error} {}
  explicit Result(E&& error) : storage_{std::in_place_index<1>, std::move(error)} {}

  static Result FromValue() noexcept { return Result{}; }
  template <class... Args>
  static Result FromError(Args&&... args) {
    return Result{E{std::forward<Args>(args)...}};
  }

  void EmplaceValue() noexcept { storage_.template emplace<0>(); }
  template <class... Args, std::enable_if_t<std::is_constructible_v<E, Args&&...>, int> = 0>
  void EmplaceError(Args&&... args) {
    result_detail::emplace_or_keep<1>(storage_, std::forward<Args>(args)...);
  }
  void Swap(Result& other) noexcept { storage_.swap(other.storage_); }

  bool HasValue() const noexcept { return storage_.index() == 0; }
  explicit operator bool() const noexcept { return HasValue(); }

  /// Checks that this is a value; calling it on an error result stops the process.
  void Value() const { ORVA_EXPECTS(HasValue()); }

  E const& Error() const& {
    ORVA_EXPECTS(storage_.index() == 1);
    return *storage_.template ptr<1>();
  }
  E&& Error() && {
    ORVA_EXPECTS(storage_.index() == 1);
    return std::move(*storage_.template ptr<1>());
  }
  template <class G, std::enable_if_t<std::is_convertible_v<G&&, E>, int> = 0>
  E ErrorOr(G&& fallback) const& {
    return HasValue() ? static_cast<E>(std::forward<G>(fallback)) : Error();
  }

  /// Returns on success; throws the error as its domain's exception.
  void ValueOrThrow() const {
    static_assert(result_detail::throws_itself<E>::value, "ValueOrThrow needs an error that can throw itself");
    if (!HasValue()) Error().ThrowAsException();
  }

  friend bool operator==(Result const& a, Result const& b) { return a.storage_ == b.storage_; }
  friend bool operator!=(Result const& a, Result const& b) { return !(a == b); }
  friend bool operator==(Result const& a, E const& b) { return !a.HasValue() && a.Error() == b; }
  friend bool operator!=(Result const& a, E const& b) { return !(a == b); }

  ara::core::Variant<ara::core::Monostate, E> const& variant() const noexcept { return storage_; }

 private:
  ara::core::Variant<ara::core::Monostate, E> storage_;
};

static_assert(sizeof(Result<void>) == 8 + sizeof(Error_code), "a result is an index, then the larger alternative");

}  // namespace tovo::core
