// The value templates promise, operation by operation, what their standard namesakes
// promise over the same element types: each trait below is checked against std::optional
// and std::variant, so a trait that reports an operation that does not compile (or hides
// one that does) fails the build. Where the layout makes them differ on purpose (moves
// that never throw), the trait is left out of the table.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ara/core/optional.h"
#include "ara/core/span.h"
#include "ara/core/variant.h"
#include "tovo/core/result.h"

namespace {

struct Aggregate {
  int value;
};
struct ConstMember {
  int const value;
};
struct CopyOnly {
  CopyOnly() = default;
  CopyOnly(CopyOnly const&) = default;
  CopyOnly(CopyOnly&&) = delete;
  CopyOnly& operator=(CopyOnly const&) = default;
  CopyOnly& operator=(CopyOnly&&) = delete;
  ~CopyOnly() = default;
};
struct NoDefault {
  explicit NoDefault(int) {}
};
struct MoveOnlyNotAssignable {
  MoveOnlyNotAssignable() = default;
  MoveOnlyNotAssignable(MoveOnlyNotAssignable&&) = default;
  MoveOnlyNotAssignable& operator=(MoveOnlyNotAssignable&&) = delete;
  ~MoveOnlyNotAssignable() = default;
};

template <class... Ts>
struct Types {};
using Elements = Types<int, int const, std::string, std::string const, std::unique_ptr<int>, std::mutex, Aggregate,
                       ConstMember, CopyOnly, NoDefault, MoveOnlyNotAssignable, long, bool, std::vector<int>>;

/// The flags as the bits of one number, the first flag the highest bit.
template <std::size_t N>
constexpr unsigned bits_of(bool const (&offered)[N]) {
  unsigned bits = 0;
  for (bool b : offered)
    bits = bits << 1U | (b ? 1U : 0U);
  return bits;
}

/// The operations that both templates offer, one bit each.
template <class X>
constexpr unsigned operations() {
  bool const offered[] = {std::is_default_constructible_v<X>, std::is_copy_constructible_v<X>,
                          std::is_move_constructible_v<X>,    std::is_copy_assignable_v<X>,
                          std::is_move_assignable_v<X>,       std::is_swappable_v<X>,
                          std::is_destructible_v<X>};
  return bits_of(offered);
}

/// How an optional X is made and assigned from an optional O of another element type, one bit each.
template <class X, class O>
constexpr unsigned from_another_optional() {
  bool const offered[] = {std::is_constructible_v<X, O const&>, std::is_convertible_v<O const&, X>,
                          std::is_constructible_v<X, O>,        std::is_convertible_v<O, X>,
                          std::is_assignable_v<X&, O const&>,   std::is_assignable_v<X&, O>};
  return bits_of(offered);
}

template <class T>
constexpr bool optional_agrees() {
  using Ours = ara::core::Optional<T>;
  using Std = std::optional<T>;
  return operations<Ours>() == operations<Std>() &&
         std::is_constructible_v<Ours, std::in_place_t, int> == std::is_constructible_v<Std, std::in_place_t, int> &&
         std::is_constructible_v<Ours, std::in_place_t> == std::is_constructible_v<Std, std::in_place_t> &&
         std::is_nothrow_move_constructible_v<Ours> == std::is_nothrow_move_constructible_v<Std> &&
         from_another_optional<Ours, ara::core::Optional<int>>() == from_another_optional<Std, std::optional<int>>() &&
         from_another_optional<Ours, ara::core::Optional<long>>() == from_another_optional<Std, std::optional<long>>();
}

template <class T>
constexpr bool variant_agrees() {
  using Alone = ara::core::Variant<T>;
  using Second = ara::core::Variant<int, T>;
  return operations<Alone>() == operations<std::variant<T>>() &&
         operations<Second>() == operations<std::variant<int, T>>() &&
         std::is_constructible_v<Second, std::in_place_index_t<1>, int> ==
             std::is_constructible_v<std::variant<int, T>, std::in_place_index_t<1>, int> &&
         std::is_constructible_v<Second, std::in_place_type_t<T>> ==
             std::is_constructible_v<std::variant<int, T>, std::in_place_type_t<T>> &&
         std::is_constructible_v<Second, T> == std::is_constructible_v<std::variant<int, T>, T> &&
         std::is_constructible_v<Second, T const&> == std::is_constructible_v<std::variant<int, T>, T const&> &&
         std::is_assignable_v<Second&, T> == std::is_assignable_v<std::variant<int, T>&, T> &&
         std::is_assignable_v<Second&, T const&> == std::is_assignable_v<std::variant<int, T>&, T const&>;
}

template <class... Ts>
constexpr bool all_agree(Types<Ts...>) {
  // One assertion per type, so that the compiler names the type that differs.
  static_assert((optional_agrees<Ts>() && ...), "an Optional's operations differ from std::optional's");
  static_assert((variant_agrees<Ts>() && ...), "a Variant's operations differ from std::variant's");
  return true;
}
static_assert(all_agree(Elements{}));

// Each check below stands for a call that must not compile.
template <class T, class V, class = void>
struct holds_compiles : std::false_type {};
template <class T, class V>
struct holds_compiles<T, V, std::void_t<decltype(ara::core::holds_alternative<T>(std::declval<V const&>()))>>
    : std::true_type {};
template <class T, class V, class = void>
struct get_compiles : std::false_type {};
template <class T, class V>
struct get_compiles<T, V, std::void_t<decltype(ara::core::get<T>(std::declval<V&>()))>> : std::true_type {};

using Text_or_number = ara::core::Variant<std::string, int>;
static_assert(holds_compiles<int, Text_or_number>::value && holds_compiles<std::string, Text_or_number>::value);
static_assert(!holds_compiles<long, Text_or_number>::value, "a type that is no alternative");
static_assert(!holds_compiles<int, ara::core::Variant<int, int>>::value, "a type that is two alternatives");
static_assert(!get_compiles<long, Text_or_number>::value && !get_compiles<int, ara::core::Variant<int, int>>::value);

template <class O, class U, class = void>
struct value_or_compiles : std::false_type {};
template <class O, class U>
struct value_or_compiles<O, U, std::void_t<decltype(std::declval<O const&>().value_or(std::declval<U>()))>>
    : std::true_type {};
template <class R, class U, class = void>
struct ValueOr_compiles : std::false_type {};
template <class R, class U>
struct ValueOr_compiles<R, U, std::void_t<decltype(std::declval<R const&>().ValueOr(std::declval<U>()))>>
    : std::true_type {};

// A fallback converts implicitly or not at all: a vector is made from a count only on request.
static_assert(!value_or_compiles<ara::core::Optional<std::vector<int>>, int>::value);
static_assert(value_or_compiles<ara::core::Optional<std::string>, char const*>::value);
static_assert(value_or_compiles<ara::core::Optional<long>, int>::value);
static_assert(!ValueOr_compiles<tovo::core::Result<std::vector<int>>, int>::value);
static_assert(ValueOr_compiles<tovo::core::Result<std::string>, char const*>::value);

// A span of writable elements never binds to a temporary container; one of const elements may.
using ara::core::Span;
static_assert(!std::is_constructible_v<Span<int>, std::vector<int>> &&
              !std::is_convertible_v<std::vector<int>, Span<int>>);
static_assert(std::is_constructible_v<Span<int>, std::vector<int>&>);
static_assert(std::is_convertible_v<std::vector<int>, Span<int const>> &&
              std::is_convertible_v<std::vector<int> const&, Span<int const>>);
static_assert(!std::is_constructible_v<Span<char>, std::string>);

}  // namespace
