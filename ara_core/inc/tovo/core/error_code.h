#pragma once
/// The error value of every library and the abstract error domain that gives it meaning.
/// Both are plain values that need no library: any code can make and pass them.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>

#include "tovo/core/flavour.h"
#include "tovo/core/string_view.h"

namespace tovo::core {
ORVA_FLAVOUR_NAMESPACE {
  class Error_code;

  /// Abstract base of every error domain. Each domain is one static instance of a subclass,
  /// identified by a fixed 64-bit id; domains compare by id, since one domain can have
  /// several instances. No virtual destructor: domains are never deleted through this base.
  class ErrorDomain {
   public:
    using IdType = std::uint64_t;
    using CodeType = std::int32_t;
    using SupportDataType = std::int32_t;

    ErrorDomain(ErrorDomain const&) = delete;
    ErrorDomain& operator=(ErrorDomain const&) = delete;

    /// The domain's name, a static text.
    virtual char const* Name() const noexcept = 0;
    /// The static text for a code value of this domain; a fallback text for an unknown one.
    virtual char const* Message(CodeType code) const noexcept = 0;
    /// Throws the domain's exception class, holding a copy of `code`. Never returns.
    [[noreturn]] virtual void ThrowAsException(Error_code const& code) const noexcept(false) = 0;

    constexpr IdType Id() const noexcept { return id_; }

    friend constexpr bool operator==(ErrorDomain const& a, ErrorDomain const& b) noexcept { return a.id_ == b.id_; }
    friend constexpr bool operator!=(ErrorDomain const& a, ErrorDomain const& b) noexcept { return a.id_ != b.id_; }

   protected:
    constexpr explicit ErrorDomain(IdType id) noexcept : id_{id} {}
    ~ErrorDomain() = default;

   private:
    IdType id_;
  };

  /// An error: a code value of a domain and support data (0 in every code the system makes).
  /// Trivially copyable and destructible. The 19-03 flavour carries one more reserved word,
  /// so the two flavours' codes are not layout-compatible.
  class Error_code {
   public:
    using CodeType = ErrorDomain::CodeType;
    using SupportDataType = ErrorDomain::SupportDataType;

    constexpr Error_code(CodeType value, ErrorDomain const& domain, SupportDataType data = 0) noexcept
        : value_{value}, domain_{&domain}, support_data_{data} {}

    /// Builds the code of an error enumerator through the `MakeErrorCode` that its domain
    /// declares beside the enumeration.
    template <class Enum, std::enable_if_t<std::is_enum_v<Enum>, int> = 0>
    constexpr Error_code(Enum e, SupportDataType data = 0) noexcept : Error_code{MakeErrorCode(e, data)} {}

    constexpr CodeType Value() const noexcept { return value_; }
    constexpr ErrorDomain const& Domain() const noexcept { return *domain_; }
    constexpr SupportDataType SupportData() const noexcept { return support_data_; }
    BasicStringView<char> Message() const noexcept { return domain_->Message(value_); }
    [[noreturn]] void ThrowAsException() const noexcept(false) {
      domain_->ThrowAsException(*this);
      std::terminate();  // a domain's ThrowAsException never returns
    }

    /// Equal when value and domain are equal; support data is not compared.
    friend constexpr bool operator==(Error_code const& a, Error_code const& b) noexcept {
      return a.value_ == b.value_ && *a.domain_ == *b.domain_;
    }
    friend constexpr bool operator!=(Error_code const& a, Error_code const& b) noexcept { return !(a == b); }

   private:
    static constexpr void pin_layout() noexcept;

    CodeType value_;
    ErrorDomain const* domain_;
    SupportDataType support_data_;
#if ORVA_FLAVOUR_19_03
    [[maybe_unused]] std::uint64_t reserved_{0};  // always 0, never read
#endif
  };

  constexpr void Error_code::pin_layout() noexcept {
    static_assert(std::is_standard_layout_v<Error_code> && std::is_trivially_copyable_v<Error_code>);
    static_assert(offsetof(Error_code, value_) == 0 && offsetof(Error_code, domain_) == 8 &&
                  offsetof(Error_code, support_data_) == 16);
#if ORVA_FLAVOUR_19_03
    static_assert(offsetof(Error_code, reserved_) == 24 && sizeof(Error_code) == 32);
#else
    static_assert(sizeof(Error_code) == 24);
#endif
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::core
