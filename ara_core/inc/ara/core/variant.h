#pragma once
/// ara::core::Variant: a tagged union that never allocates. Its layout is part of the
/// interface: a signed 64-bit alternative index (-1 when valueless), then storage large
/// and aligned enough for the largest alternative. It behaves as std::variant, with these
/// differences:
/// - moves never throw: an exception from an alternative's move ends the process, so the
///   move operations and swap are noexcept whatever the alternatives declare;
/// - no copy or move is trivial, even over trivial alternatives, and none is constexpr;
/// - copy assignment always copies into a temporary first and then moves it in;
/// - a copy is noexcept wherever every alternative's copy is (the standard library's only
///   where the copy is trivial);
/// - it has no ordering (`<`, `<=`, `>`, `>=`) and no std::hash;
/// - `visit` takes one variant, and a wrong access throws ara::core::bad_variant_access,
///   which is no std::bad_variant_access.
/// A converting assignment to another alternative builds the new value first whenever
/// moving it cannot throw, so an exception from its constructor leaves the old value.
/// In a build without exceptions, each place that would throw ends the process instead.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "tovo/core/detail/unusable.h"
#include "tovo/core/throw_or_terminate.h"

namespace ara::core {

/// The empty value alternative, for example of a result without a value.
struct Monostate {};
constexpr bool operator==(Monostate, Monostate) noexcept { return true; }
constexpr bool operator!=(Monostate, Monostate) noexcept { return false; }
constexpr bool operator<(Monostate, Monostate) noexcept { return false; }

/// Thrown on access to an alternative that the variant does not hold.
class bad_variant_access : public std::exception {
 public:
  char const* what() const noexcept override { return "bad_variant_access"; }
};

/// Destroys the T stored at an untyped address (nothing for trivially destructible T).
template <class T>
struct call_destructor {
  void operator()(void* storage) const { static_cast<T*>(storage)->~T(); }
};

/// Move-assigns the T at an untyped source onto the T at an untyped destination.
template <class T>
struct call_move_assign_op {
  void operator()(void* destination, void* source) const {
    *static_cast<T*>(destination) = std::move(*static_cast<T*>(source));
  }
};

inline constexpr std::size_t variant_npos = static_cast<std::size_t>(-1);

namespace variant_detail {

template <class T, class... Ts>
constexpr std::size_t index_of() noexcept {
  constexpr bool matches[] = {std::is_same_v<T, Ts>...};
  std::size_t found = variant_npos;
  for (std::size_t i = 0; i < sizeof...(Ts); ++i) {
    if (matches[i]) {
      if (found != variant_npos) return variant_npos;  // ambiguous
      found = i;
    }
  }
  return found;
}

/// Whether T names exactly one alternative, as get<T>, get_if<T> and holds_alternative<T> require.
template <class T, class... Ts>
inline constexpr bool is_one_alternative = index_of<T, Ts...>() != variant_npos;

/// Whether a T is copy-initialised from a U without narrowing, as an element of an array
/// would be: `T x[] = {u};`.
template <class T, class U, class = void>
struct takes_without_narrowing : std::false_type {};
template <class T>
struct One_element {
  T element[1];
};
template <class T, class U>
struct takes_without_narrowing<T, U, std::void_t<decltype(One_element<T>{{std::declval<U>()}})>> : std::true_type {};

/// One candidate of the overload set that picks the alternative for a converting
/// construction: `choose(T)` stands for alternative I when a T is made from a U without
/// narrowing; otherwise a `choose()` that no call of one argument can take.
template <std::size_t I, class T, class U, class = void>
struct Candidate {
  static void choose();
};
template <std::size_t I, class T, class U>
struct Candidate<I, T, U, std::enable_if_t<takes_without_narrowing<T, U>::value>> {
  static std::integral_constant<std::size_t, I> choose(T);
};

template <class U, class Indices, class... Ts>
struct Candidates;
template <class U, std::size_t... Is, class... Ts>
struct Candidates<U, std::index_sequence<Is...>, Ts...> : Candidate<Is, Ts, U>... {
  using Candidate<Is, Ts, U>::choose...;
};

template <class U, class Alternatives, class = void>
struct Selected : std::integral_constant<std::size_t, variant_npos> {};
template <class U, class... Ts>
struct Selected<U, std::tuple<Ts...>,
                std::void_t<decltype(Candidates<U, std::index_sequence_for<Ts...>, Ts...>::choose(std::declval<U>()))>>
    : decltype(Candidates<U, std::index_sequence_for<Ts...>, Ts...>::choose(std::declval<U>())) {};

/// The alternative that a converting construction from U selects, as std::variant selects
/// it: overload resolution among the alternatives that U makes without narrowing (so an
/// int never takes a double). None when that is ambiguous, as with both int and int const.
template <class U, class... Ts>
constexpr std::size_t select_alternative() noexcept {
  return Selected<U, std::tuple<Ts...>>::value;
}

template <std::size_t I, class... Ts>
using alternative_t = std::tuple_element_t<I, std::tuple<Ts...>>;

/// Whether alternative I, which exists when InRange, is made from Args; false, without an
/// error, for an index out of range such as variant_npos.
template <bool InRange, std::size_t I, class Alternatives, class... Args>
struct makes_alternative : std::false_type {};
template <std::size_t I, class... Ts, class... Args>
struct makes_alternative<true, I, std::tuple<Ts...>, Args...>
    : std::is_constructible<alternative_t<I, Ts...>, Args...> {};

}  // namespace variant_detail

template <class... Ts>
class Variant : private tovo::core::detail::Uncopyable_if<!(std::is_copy_constructible_v<Ts> && ...) &&
                                                          !(std::is_move_constructible_v<Ts> && ...)> {
  static_assert(sizeof...(Ts) > 0, "a variant needs at least one alternative");

  static constexpr bool copyable = (std::is_copy_constructible_v<Ts> && ...);
  static constexpr bool movable = (std::is_move_constructible_v<Ts> && ...);
  using Copy_source = tovo::core::detail::source_if<copyable, Variant>;
  using Move_source = tovo::core::detail::source_if<movable, Variant>;
  using Copy_assign_source = tovo::core::detail::source_if<copyable && (std::is_copy_assignable_v<Ts> && ...), Variant>;
  using Move_assign_source = tovo::core::detail::source_if<movable && (std::is_move_assignable_v<Ts> && ...), Variant>;
  template <std::size_t I, class... Args>
  static constexpr bool makes =
      variant_detail::makes_alternative<(I < sizeof...(Ts)), I, std::tuple<Ts...>, Args...>::value;

 public:
  /// Holds a value-initialised first alternative; the rest of the storage is zeroed.
  template <class First = variant_detail::alternative_t<0, Ts...>,
            std::enable_if_t<std::is_default_constructible_v<First>, int> = 0>
  Variant() noexcept(std::is_nothrow_default_constructible_v<First>) : storage_{} {
    emplace<0>();
  }

  template <std::size_t I, class... Args, std::enable_if_t<makes<I, Args&&...>, int> = 0>
  explicit Variant(std::in_place_index_t<I>, Args&&... args) {
    emplace<I>(std::forward<Args>(args)...);
  }

  template <std::size_t I, class E, class... Args,
            std::enable_if_t<makes<I, std::initializer_list<E>&, Args&&...>, int> = 0>
  explicit Variant(std::in_place_index_t<I>, std::initializer_list<E> list, Args&&... args) {
    make<I>(list, std::forward<Args>(args)...);
  }

  template <class T, class... Args, std::size_t I = variant_detail::index_of<T, Ts...>(),
            std::enable_if_t<I != variant_npos && makes<I, Args&&...>, int> = 0>
  explicit Variant(std::in_place_type_t<T>, Args&&... args) {
    emplace<I>(std::forward<Args>(args)...);
  }

  template <class T, class E, class... Args, std::size_t I = variant_detail::index_of<T, Ts...>(),
            std::enable_if_t<I != variant_npos && makes<I, std::initializer_list<E>&, Args&&...>, int> = 0>
  explicit Variant(std::in_place_type_t<T>, std::initializer_list<E> list, Args&&... args) {
    make<I>(list, std::forward<Args>(args)...);
  }

  template <class U, std::size_t I = variant_detail::select_alternative<U&&, Ts...>(),
            std::enable_if_t<I != variant_npos && !std::is_same_v<std::decay_t<U>, Variant>, int> = 0,
            std::enable_if_t<std::is_constructible_v<variant_detail::alternative_t<I, Ts...>, U&&>, int> = 0>
  Variant(U&& value) noexcept(std::is_nothrow_constructible_v<variant_detail::alternative_t<I, Ts...>, U&&>) {
    emplace<I>(std::forward<U>(value));
  }

  /// Copyable, movable and assignable as far as every alternative is, as std::variant.
  Variant(Copy_source const& other) noexcept((std::is_nothrow_copy_constructible_v<Ts> && ...)) {
    if (other.index_ >= 0) {
      copy_construct(other);
      index_ = other.index_;
    }
  }

  Variant(Move_source&& other) noexcept {
    if (other.index_ >= 0) {
      move_construct(other);
      index_ = other.index_;
    }
  }

  ~Variant() { destroy_value(); }

  Variant& operator=(Copy_assign_source const& other) noexcept((std::is_nothrow_copy_constructible_v<Ts> && ...)) {
    if (this != &other) {
      Variant copy{other};
      *this = std::move(copy);
    }
    return *this;
  }

  /// Never throws: an exception from an alternative's move ends the process.
  Variant& operator=(Move_assign_source&& other) & noexcept {
    using Move_assign = void (*)(void*, void*);
    static constexpr Move_assign move_assign_ops[] = {
        [](void* to, void* from) { call_move_assign_op<Ts>{}(to, from); }...};
    if (this == &other) return *this;
    if (index_ >= 0 && other.index_ == index_) {
      move_assign_ops[index_](storage_, other.storage_);
    } else {
      destroy_value();
      if (other.index_ >= 0) {
        move_construct(other);
        index_ = other.index_;
      }
    }
    return *this;
  }

  template <
      class U, std::size_t I = variant_detail::select_alternative<U&&, Ts...>(),
      std::enable_if_t<I != variant_npos && !std::is_same_v<std::decay_t<U>, Variant>, int> = 0,
      class Alternative = variant_detail::alternative_t<I, Ts...>,
      std::enable_if_t<std::is_constructible_v<Alternative, U&&> && std::is_assignable_v<Alternative&, U&&>, int> = 0>
  Variant& operator=(U&& value) noexcept(
      std::is_nothrow_assignable_v<Alternative&, U&&>&& std::is_nothrow_constructible_v<Alternative, U&&>) {
    if (static_cast<std::size_t>(index_) == I) {
      *ptr<I>() = std::forward<U>(value);
    } else if constexpr (std::is_nothrow_constructible_v<Alternative, U&&> ||
                         !std::is_nothrow_move_constructible_v<Alternative>) {
      emplace<I>(std::forward<U>(value));
    } else {
      emplace<I>(Alternative(std::forward<U>(value)));
    }
    return *this;
  }

  /// Destroys the held alternative, if any; the variant becomes valueless. An exception
  /// derived from std::exception thrown by the alternative's destructor is dropped.
  void destroy_value() noexcept {
    using Destroy = void (*)(void*);
    static constexpr Destroy destructors[] = {[](void* p) { call_destructor<Ts>{}(p); }...};
    if (index_ < 0) return;
#if defined(__cpp_exceptions)
    try {
      destructors[index_](storage_);
    } catch (std::exception const&) {  // NOLINT(bugprone-empty-catch): a destructor's error has no one to go to
    }
#else
    destructors[index_](storage_);
#endif
    index_ = -1;
  }

  /// Destroys the held alternative, then makes alternative I; when that throws, the
  /// variant is valueless.
  template <std::size_t I, class... Args, std::enable_if_t<makes<I, Args&&...>, int> = 0>
  variant_detail::alternative_t<I, Ts...>& emplace(Args&&... args) {
    return make<I>(std::forward<Args>(args)...);
  }

  template <std::size_t I, class E, class... Args,
            std::enable_if_t<makes<I, std::initializer_list<E>&, Args&&...>, int> = 0>
  variant_detail::alternative_t<I, Ts...>& emplace(std::initializer_list<E> list, Args&&... args) {
    return make<I>(list, std::forward<Args>(args)...);
  }

  template <class T, class... Args, std::size_t I = variant_detail::index_of<T, Ts...>(),
            std::enable_if_t<I != variant_npos && makes<I, Args&&...>, int> = 0>
  T& emplace(Args&&... args) {
    return emplace<I>(std::forward<Args>(args)...);
  }

  template <class T, class E, class... Args, std::size_t I = variant_detail::index_of<T, Ts...>(),
            std::enable_if_t<I != variant_npos && makes<I, std::initializer_list<E>&, Args&&...>, int> = 0>
  T& emplace(std::initializer_list<E> list, Args&&... args) {
    return make<I>(list, std::forward<Args>(args)...);
  }

  /// The index of the held alternative, or variant_npos when valueless.
  constexpr std::size_t index() const noexcept { return static_cast<std::size_t>(index_); }
  constexpr bool valueless_by_exception() const noexcept { return index_ < 0; }

  template <std::size_t I>
  variant_detail::alternative_t<I, Ts...>* ptr() noexcept {
    return std::launder(reinterpret_cast<variant_detail::alternative_t<I, Ts...>*>(storage_));
  }
  template <std::size_t I>
  variant_detail::alternative_t<I, Ts...> const* ptr() const noexcept {
    return std::launder(reinterpret_cast<variant_detail::alternative_t<I, Ts...> const*>(storage_));
  }

  /// Equal when both hold the same alternative with equal values, or both are valueless.
  friend bool operator==(Variant const& a, Variant const& b) {
    using Equal = bool (*)(void const*, void const*);
    static constexpr Equal equal[] = {[](void const* x, void const* y) -> bool {
      return static_cast<bool>(*static_cast<Ts const*>(x) == *static_cast<Ts const*>(y));
    }...};
    if (a.index_ != b.index_) return false;
    return a.index_ < 0 || equal[a.index_](a.storage_, b.storage_);
  }
  friend bool operator!=(Variant const& a, Variant const& b) { return !(a == b); }

  void swap(Variant& other) noexcept {
    Variant tmp{std::move(other)};
    other = std::move(*this);
    *this = std::move(tmp);
  }

 private:
  template <std::size_t I, class... Args>
  variant_detail::alternative_t<I, Ts...>& make(Args&&... args) {
    using T = variant_detail::alternative_t<I, Ts...>;
    destroy_value();
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    index_ = static_cast<std::int64_t>(I);
    return *ptr<I>();
  }

  void copy_construct(Variant const& other) {
    using Copy = void (*)(void*, void const*);
    static constexpr Copy ops[] = {[](void* to, void const* from) { ::new (to) Ts(*static_cast<Ts const*>(from)); }...};
    ops[other.index_](storage_, other.storage_);
  }

  void move_construct(Variant& other) noexcept {
    using Move = void (*)(void*, void*);
    static constexpr Move ops[] = {[](void* to, void* from) { ::new (to) Ts(std::move(*static_cast<Ts*>(from))); }...};
    ops[other.index_](storage_, other.storage_);
  }

  std::int64_t index_{-1};
  alignas(Ts...) unsigned char storage_[std::max({sizeof(Ts)...})];
};

template <class T, class... Ts, std::enable_if_t<variant_detail::is_one_alternative<T, Ts...>, int> = 0>
constexpr bool holds_alternative(Variant<Ts...> const& v) noexcept {
  return v.index() == variant_detail::index_of<T, Ts...>();
}

template <std::size_t I, class... Ts>
auto* get_if(Variant<Ts...>* v) noexcept {
  return v != nullptr && v->index() == I ? v->template ptr<I>() : nullptr;
}
template <std::size_t I, class... Ts>
auto const* get_if(Variant<Ts...> const* v) noexcept {
  return v != nullptr && v->index() == I ? v->template ptr<I>() : nullptr;
}
template <class T, class... Ts, std::enable_if_t<variant_detail::is_one_alternative<T, Ts...>, int> = 0>
T* get_if(Variant<Ts...>* v) noexcept {
  return get_if<variant_detail::index_of<T, Ts...>()>(v);
}
template <class T, class... Ts, std::enable_if_t<variant_detail::is_one_alternative<T, Ts...>, int> = 0>
T const* get_if(Variant<Ts...> const* v) noexcept {
  return get_if<variant_detail::index_of<T, Ts...>()>(v);
}

/// Throws bad_variant_access when `v` does not hold alternative I.
template <std::size_t I, class... Ts>
auto& get(Variant<Ts...>& v) {
  if (v.index() != I) tovo::core::throw_or_terminate<bad_variant_access>();
  return *v.template ptr<I>();
}
template <std::size_t I, class... Ts>
auto const& get(Variant<Ts...> const& v) {
  if (v.index() != I) tovo::core::throw_or_terminate<bad_variant_access>();
  return *v.template ptr<I>();
}
template <std::size_t I, class... Ts>
auto&& get(Variant<Ts...>&& v) {
  return std::move(get<I>(v));
}
template <class T, class... Ts, std::enable_if_t<variant_detail::is_one_alternative<T, Ts...>, int> = 0>
T& get(Variant<Ts...>& v) {
  return get<variant_detail::index_of<T, Ts...>()>(v);
}
template <class T, class... Ts, std::enable_if_t<variant_detail::is_one_alternative<T, Ts...>, int> = 0>
T const& get(Variant<Ts...> const& v) {
  return get<variant_detail::index_of<T, Ts...>()>(v);
}
template <class T, class... Ts, std::enable_if_t<variant_detail::is_one_alternative<T, Ts...>, int> = 0>
T&& get(Variant<Ts...>&& v) {
  return std::move(get<variant_detail::index_of<T, Ts...>()>(v));
}

namespace variant_detail {
template <std::size_t I, class F, class V>
decltype(auto) visit_from(F&& f, V&& v) {
  using Plain = std::remove_reference_t<V>;
  if constexpr (I + 1 < std::variant_size_v<Plain>) {
    if (v.index() != I) return visit_from<I + 1>(std::forward<F>(f), std::forward<V>(v));
  } else {
    if (v.index() != I) tovo::core::throw_or_terminate<bad_variant_access>();
  }
  return std::forward<F>(f)(get<I>(std::forward<V>(v)));
}
}  // namespace variant_detail

/// Calls `f` with the held alternative; throws bad_variant_access when valueless.
template <class F, class V>
decltype(auto) visit(F&& f, V&& v) {
  return variant_detail::visit_from<0>(std::forward<F>(f), std::forward<V>(v));
}

/// Swaps what every alternative can swap; for other variants, std::swap too is refused.
template <class... Ts, std::enable_if_t<((std::is_move_constructible_v<Ts> && std::is_swappable_v<Ts>)&&...), int> = 0>
void swap(Variant<Ts...>& a, Variant<Ts...>& b) noexcept {
  a.swap(b);
}
template <class... Ts, std::enable_if_t<!((std::is_move_constructible_v<Ts> && std::is_swappable_v<Ts>)&&...), int> = 0>
void swap(Variant<Ts...>& a, Variant<Ts...>& b) = delete;

}  // namespace ara::core

template <class... Ts>
struct std::variant_size<ara::core::Variant<Ts...>> : std::integral_constant<std::size_t, sizeof...(Ts)> {};
template <std::size_t I, class... Ts>
struct std::variant_alternative<I, ara::core::Variant<Ts...>> {
  using type = ara::core::variant_detail::alternative_t<I, Ts...>;
};
