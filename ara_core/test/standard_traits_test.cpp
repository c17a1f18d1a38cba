// The value templates promise, operation by operation, what their standard namesakes
// promise over the same element types: each trait below is checked against std::optional
// and std::variant, so a trait that reports an operation that does not compile (or hides
// one that does) fails the build. Where the layout makes them differ on purpose (moves
// that never throw), the trait is left out of the table.

#include <cstddef>
#include <initializer_list>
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

/// Which of the operations are trivial, one bit each.
template <class X>
constexpr unsigned trivial_operations() {
  bool const trivial[] = {std::is_trivially_copy_constructible_v<X>, std::is_trivially_move_constructible_v<X>,
                          std::is_trivially_copy_assignable_v<X>, std::is_trivially_move_assignable_v<X>,
                          std::is_trivially_destructible_v<X>};
  return bits_of(trivial);
}

template <class T>
constexpr bool optional_agrees() {
  using Ours = ara::core::Optional<T>;
  using Std = std::optional<T>;
  using List = std::initializer_list<int>;
  return operations<Ours>() == operations<Std>() && trivial_operations<Ours>() == trivial_operations<Std>() &&
         std::is_constructible_v<Ours, std::in_place_t, List> == std::is_constructible_v<Std, std::in_place_t, List> &&
         std::is_constructible_v<Ours, std::in_place_t, List, std::allocator<int>> ==
             std::is_constructible_v<Std, std::in_place_t, List, std::allocator<int>> &&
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
         std::is_constructible_v<Second, std::in_place_index_t<1>, std::initializer_list<int>> ==
             std::is_constructible_v<std::variant<int, T>, std::in_place_index_t<1>, std::initializer_list<int>> &&
         std::is_constructible_v<Second, std::in_place_type_t<T>, std::initializer_list<int>, std::allocator<int>> ==
             std::is_constructible_v<std::variant<int, T>, std::in_place_type_t<T>, std::initializer_list<int>,
                                     std::allocator<int>> &&
         std::is_constructible_v<Second, T> == std::is_constructible_v<std::variant<int, T>, T> &&
         std::is_constructible_v<Second, T const&> == std::is_constructible_v<std::variant<int, T>, T const&> &&
         std::is_assignable_v<Second&, T> == std::is_assignable_v<std::variant<int, T>&, T> &&
         std::is_assignable_v<Second&, T const&> == std::is_assignable_v<std::variant<int, T>&, T const&>;
}

/// The tag that makes an X's value in place.
template <class X>
struct Tag_for {
  using type = std::in_place_t;
};
template <class T, class... Ts>
struct Tag_for<ara::core::Variant<T, Ts...>> {
  using type = std::in_place_index_t<0>;
};
template <class T, class... Ts>
struct Tag_for<std::variant<T, Ts...>> {
  using type = std::in_place_index_t<0>;
};
template <class X>
using Tag_of = typename Tag_for<X>::type;

/// Which operations promise not to throw, one bit each. Where every T offers an operation
/// that cannot throw, the standard types promise it too, and so must ours.
template <class X, class T>
constexpr unsigned nothrow_operations() {
  bool const nothrow[] = {std::is_nothrow_constructible_v<X, T>,         std::is_nothrow_constructible_v<X, T const&>,
                          std::is_nothrow_assignable_v<X&, T>,           std::is_nothrow_assignable_v<X&, T const&>,
                          std::is_nothrow_copy_constructible_v<X>,       std::is_nothrow_copy_assignable_v<X>,
                          std::is_nothrow_constructible_v<X, Tag_of<X>>, std::is_nothrow_default_constructible_v<X>};
  return bits_of(nothrow);
}

template <class... Ts>
constexpr bool all_agree(Types<Ts...>) {
  // One assertion per type, so that the compiler names the type that differs.
  static_assert((optional_agrees<Ts>() && ...), "an Optional's operations differ from std::optional's");
  static_assert((variant_agrees<Ts>() && ...), "a Variant's operations differ from std::variant's");
  static_assert(
      ((nothrow_operations<ara::core::Optional<Ts>, Ts>() == nothrow_operations<std::optional<Ts>, Ts>()) && ...),
      "an Optional promises not to throw where std::optional does not, or the other way");
  static_assert(
      ((nothrow_operations<ara::core::Variant<Ts, int>, Ts>() == nothrow_operations<std::variant<Ts, int>, Ts>()) &&
       ...),
      "a Variant promises not to throw where std::variant does not, or the other way");
  return true;
}
static_assert(all_agree(Elements{}));

// An optional of a trivially copyable value is itself trivially copyable and a literal type.
static_assert(std::is_trivially_copyable_v<ara::core::Optional<int>> &&
              std::is_trivially_copyable_v<ara::core::Optional<Aggregate>> &&
              !std::is_trivially_copyable_v<ara::core::Optional<std::string>>);
constexpr ara::core::Optional<int> five{5};
constexpr ara::core::Optional<int> empty{};
static_assert(five.has_value() && !empty.has_value() && ara::core::Optional<Aggregate>{Aggregate{1}}.has_value());
// Its observers are constant expressions, as std::optional's are.
constexpr ara::core::Optional<Aggregate> seven{Aggregate{7}};
static_assert(*five == 5 && five.value() == 5 && seven->value == 7 && empty.value_or(3) == 3 &&
              ara::core::Optional<int>{4}.value() == 4 && *ara::core::Optional<int>{6} == 6);

/// Whether a V is made and assigned from a U as a standard S is, one bit each.
template <class V, class S, class U>
constexpr bool converts_as() {
  return std::is_constructible_v<V, U> == std::is_constructible_v<S, U> &&
         std::is_convertible_v<U, V> == std::is_convertible_v<U, S> &&
         std::is_assignable_v<V&, U> == std::is_assignable_v<S&, U>;
}
template <class U, class... Ts>
constexpr bool variant_converts_alike() {
  return converts_as<ara::core::Variant<Ts...>, std::variant<Ts...>, U>();
}
// A converting construction chooses by overload resolution among the alternatives made
// without narrowing, and refuses what is ambiguous, as std::variant does.
static_assert(variant_converts_alike<short, int, long>() &&
              std::is_constructible_v<ara::core::Variant<int, long>, short>);
static_assert(variant_converts_alike<int, long, long long>() &&
              !std::is_constructible_v<ara::core::Variant<long, long long>, int>);
static_assert(variant_converts_alike<int, int, int const>() &&
              !std::is_constructible_v<ara::core::Variant<int, int const>, int>);
static_assert(variant_converts_alike<char const (&)[4], std::string, char const*>());
static_assert(variant_converts_alike<float, int, double>() && variant_converts_alike<double, int, float>());
static_assert(variant_converts_alike<int, bool, std::string>() && variant_converts_alike<char, long, unsigned>());
static_assert(variant_converts_alike<std::nullptr_t, std::unique_ptr<int>, int>());
static_assert(variant_converts_alike<Aggregate, Aggregate, NoDefault>() &&
              variant_converts_alike<int, NoDefault, long>());

// The comparison of two variants takes an alternative's == that gives something convertible to bool.
struct Equal_as_int {
  int value;
  int operator==(Equal_as_int const& other) const { return value == other.value ? 1 : 0; }
};
template <class V, class = void>
struct equality_compiles : std::false_type {};
template <class V>
struct equality_compiles<V, std::void_t<decltype(std::declval<V const&>() == std::declval<V const&>())>>
    : std::true_type {};
static_assert(equality_compiles<ara::core::Variant<Equal_as_int, int>>::value ==
              equality_compiles<std::variant<Equal_as_int, int>>::value);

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

template <class V, class = void>
struct list_emplace_compiles : std::false_type {};
template <class V>
struct list_emplace_compiles<V, std::void_t<decltype(std::declval<V&>().template emplace<0>({1, 2}))>>
    : std::true_type {};
template <class O, class = void>
struct optional_list_emplace_compiles : std::false_type {};
template <class O>
struct optional_list_emplace_compiles<O, std::void_t<decltype(std::declval<O&>().emplace({1, 2}))>> : std::true_type {};
static_assert(list_emplace_compiles<ara::core::Variant<std::vector<int>, int>>::value &&
              list_emplace_compiles<std::variant<std::vector<int>, int>>::value);
static_assert(!list_emplace_compiles<ara::core::Variant<int, std::vector<int>>>::value &&
                  !list_emplace_compiles<std::variant<int, std::vector<int>>>::value,
              "a list makes no int");
static_assert(optional_list_emplace_compiles<ara::core::Optional<std::vector<int>>>::value &&
              optional_list_emplace_compiles<std::optional<std::vector<int>>>::value);
static_assert(!optional_list_emplace_compiles<ara::core::Optional<int>>::value &&
                  !optional_list_emplace_compiles<std::optional<int>>::value,
              "a list makes no int");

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
