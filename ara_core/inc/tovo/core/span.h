#pragma once
/// A non-owning view of a contiguous sequence: a pointer to the first element, then the
/// element count. The span never frees what it points to.
///
/// The dynamic extent is the flavour's own: the largest std::size_t in 20-11, and the
/// signed 64-bit -1 in 19-03, whose count is therefore signed (code that needs an unsigned
/// size checks that it is not negative). Both forms can be named in either flavour, as
/// Span<T, span_extent::r19_03> and Span<T, span_extent::r20_11>, and convert into each other.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <type_traits>

#include "tovo/core/byte.h"
#include "tovo/core/expects.h"
#include "tovo/core/flavour.h"

namespace tovo::core {

namespace span_extent {
inline constexpr std::int64_t r19_03 = -1;
inline constexpr std::size_t r20_11 = static_cast<std::size_t>(-1);
}  // namespace span_extent

ORVA_FLAVOUR_NAMESPACE {
#if ORVA_FLAVOUR_19_03
  inline constexpr auto dynamic_extent = span_extent::r19_03;
#else
  inline constexpr auto dynamic_extent = span_extent::r20_11;
#endif
}  // ORVA_FLAVOUR_NAMESPACE

namespace span_detail {
template <class C, class = void>
struct is_container : std::false_type {};
template <class C>
struct is_container<C, std::void_t<decltype(std::data(std::declval<C&>())), decltype(std::size(std::declval<C&>()))>>
    : std::true_type {};

/// Whether two spans are of one type: the same elements, and the same extent in the same form
/// (the two dynamic extents are equal as numbers, but not of one type).
template <class U, auto UExtent, class T, auto TExtent>
inline constexpr bool same_form =
    std::is_same_v<U, T>&& std::is_same_v<decltype(UExtent), decltype(TExtent)>&& UExtent == TExtent;
}  // namespace span_detail

template <class T, auto Extent = dynamic_extent>
class Span;

namespace span_detail {
template <class C>
struct is_span : std::false_type {};
template <class T, auto Extent>
struct is_span<Span<T, Extent>> : std::true_type {};
}  // namespace span_detail

template <class T, auto Extent>
class Span {
 public:
  using element_type = T;
  using value_type = std::remove_cv_t<T>;
  using size_type = std::conditional_t<std::is_signed_v<decltype(Extent)>, std::int64_t, std::size_t>;
  using index_type = size_type;
  using difference_type = std::ptrdiff_t;
  using pointer = T*;
  using const_pointer = T const*;
  using reference = T&;
  using const_reference = T const&;
  using iterator = T*;
  using const_iterator = T const*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  static constexpr size_type extent = static_cast<size_type>(Extent);
  static constexpr bool is_dynamic = extent == static_cast<size_type>(-1);
  using dynamic_span = Span<T, static_cast<decltype(Extent)>(-1)>;

  template <bool Dynamic = is_dynamic || extent == 0, std::enable_if_t<Dynamic, int> = 0>
  // NOLINTNEXTLINE(modernize-use-equals-default): constexpr, with the members left to their initialisers
  constexpr Span() noexcept {}
  constexpr Span(pointer data, size_type count) noexcept : data_{data}, size_{count} {
    ORVA_EXPECTS(is_dynamic || count == extent);
  }
  constexpr Span(pointer first, pointer last) noexcept : Span{first, static_cast<size_type>(last - first)} {}
  template <std::size_t N>
  constexpr Span(element_type (&array)[N]) noexcept : Span{array, static_cast<size_type>(N)} {}
  template <std::size_t N>
  constexpr Span(std::array<value_type, N>& array) noexcept : Span{array.data(), static_cast<size_type>(N)} {}
  template <std::size_t N, class U = T, std::enable_if_t<std::is_const_v<U>, int> = 0>
  constexpr Span(std::array<value_type, N> const& array) noexcept : Span{array.data(), static_cast<size_type>(N)} {}
  /// From any contiguous container whose elements convert, such as a vector or a string.
  /// A span of writable elements takes only a container that outlives the expression (an
  /// lvalue), as std::span does; a span of const elements also takes a temporary.
  template <class C,
            std::enable_if_t<span_detail::is_container<C>::value && !std::is_array_v<std::remove_reference_t<C>> &&
                                 !span_detail::is_span<std::remove_cv_t<std::remove_reference_t<C>>>::value &&
                                 (std::is_lvalue_reference_v<C> || std::is_const_v<T>)&&std::is_convertible_v<
                                     std::remove_pointer_t<decltype(std::data(std::declval<C&>()))> (*)[], T (*)[]>,
                             int> = 0>
  constexpr Span(C&& container)  // NOLINT(bugprone-forwarding-reference-overload): constrained to containers
      : Span{std::data(container), static_cast<size_type>(std::size(container))} {}
  /// From a span of the other flavour or of convertible elements. A count that the other
  /// form cannot hold (a negative one into an unsigned count, or one beyond the largest
  /// signed count) stops the process.
  template <class U, auto OtherExtent,
            std::enable_if_t<
                std::is_convertible_v<U (*)[], T (*)[]> && !span_detail::same_form<U, OtherExtent, T, Extent>, int> = 0>
  constexpr Span(Span<U, OtherExtent> const& other) noexcept : Span{other.data(), count_from(other.size())} {}
  constexpr Span(Span const&) noexcept = default;
  constexpr Span& operator=(Span const&) noexcept = default;
  ~Span() noexcept = default;

  constexpr pointer data() const noexcept { return data_; }
  constexpr size_type size() const noexcept { return size_; }
  /// The count in bytes; a count whose bytes the count's type cannot hold stops the process.
  constexpr size_type size_bytes() const noexcept {
    size_type bytes{};
    ORVA_EXPECTS(!__builtin_mul_overflow(size_, sizeof(T), &bytes));
    return bytes;
  }
  constexpr bool empty() const noexcept { return size_ == 0; }

  /// Element access; an index outside the span stops the process.
  constexpr reference operator[](size_type i) const {
    ORVA_EXPECTS(non_negative(i) && i < size_);
    return data_[i];
  }
  constexpr reference front() const { return (*this)[0]; }
  constexpr reference back() const { return (*this)[size_ - 1]; }

  constexpr iterator begin() const noexcept { return data_; }
  constexpr iterator end() const noexcept { return data_ + size_; }
  constexpr const_iterator cbegin() const noexcept { return data_; }
  constexpr const_iterator cend() const noexcept { return data_ + size_; }
  constexpr reverse_iterator rbegin() const noexcept { return reverse_iterator{end()}; }
  constexpr reverse_iterator rend() const noexcept { return reverse_iterator{begin()}; }

  /// Sub-spans; a range outside the span stops the process.
  constexpr dynamic_span first(size_type count) const {
    ORVA_EXPECTS(non_negative(count) && count <= size_);
    return {data_, count};
  }
  constexpr dynamic_span last(size_type count) const {
    ORVA_EXPECTS(non_negative(count) && count <= size_);
    return {data_ + (size_ - count), count};
  }
  constexpr dynamic_span subspan(size_type offset, size_type count = static_cast<size_type>(-1)) const {
    ORVA_EXPECTS(non_negative(offset) && offset <= size_);
    if (count == static_cast<size_type>(-1)) count = size_ - offset;
    ORVA_EXPECTS(non_negative(count) && count <= size_ - offset);
    return {data_ + offset, count};
  }

 private:
  template <class Count>
  static constexpr size_type count_from(Count count) noexcept {
    if constexpr (std::is_signed_v<Count> && !std::is_signed_v<size_type>) {
      ORVA_EXPECTS(count >= 0);
    } else if constexpr (!std::is_signed_v<Count> && std::is_signed_v<size_type>) {
      ORVA_EXPECTS(count <= static_cast<Count>(std::numeric_limits<size_type>::max()));
    }
    return static_cast<size_type>(count);
  }
  static constexpr bool non_negative(size_type v) noexcept {
    if constexpr (std::is_signed_v<size_type>) {
      return v >= 0;
    } else {
      return static_cast<void>(v), true;
    }
  }

  pointer data_{nullptr};
  size_type size_{0};
};

template <class T, std::size_t N>
Span(T (&)[N]) -> Span<T>;
template <class C>
Span(C&) -> Span<std::remove_pointer_t<decltype(std::data(std::declval<C&>()))>>;

/// The bytes of a span's elements. A negative count, or a byte count that the flavour's
/// count cannot hold, stops the process.
template <class T, auto Extent>
Span<Byte const, dynamic_extent> as_bytes(Span<T, Extent> s) noexcept {
  if constexpr (std::is_signed_v<decltype(s.size())>) ORVA_EXPECTS(s.size() >= 0);
  using Bytes = Span<Byte const, static_cast<decltype(Extent)>(-1)>;
  return Bytes{reinterpret_cast<Byte const*>(s.data()), s.size_bytes()};
}

static_assert(sizeof(Span<Byte const>) == 16 && std::is_trivially_copyable_v<Span<Byte const>>);

}  // namespace tovo::core
