#pragma once
/// ara::core::InstanceSpecifier: a validated path of meta-model shortnames, for example
/// "a/b/c" or "/a/b". It holds the caller's view without copying the characters: the
/// caller keeps the text alive as long as the specifier.
///
/// A text is valid when it is not empty, neither ends in '/' nor holds "//", and every
/// shortname (split at '/', after one leading '/') has at most 128 characters, starts with
/// an ASCII letter and goes on with letters, digits or '_'. 20-11 reports a path failure
/// as CoreErrc 138 and a shortname failure as 137; 19-03 reports both as its code 1.

#include "ara/core/core_error_domain.h"
#include "ara/core/instance_specifier_error_domain.h"
#include "ara/core/result.h"
#include "ara/core/string_view.h"

namespace ara::core {
ORVA_FLAVOUR_NAMESPACE {
  class InstanceSpecifier {
   public:
#if ORVA_FLAVOUR_19_03
    /// A view that passed validation, from which a specifier is made without checking again.
    class ConstructionToken {
     public:
      StringView view() const noexcept { return view_; }

     private:
      friend class InstanceSpecifier;
      explicit ConstructionToken(StringView view) noexcept : view_{view} {}
      StringView view_;
    };

    static Result<ConstructionToken> Preconstruct(StringView meta_model_identifier) noexcept;
    explicit InstanceSpecifier(ConstructionToken&& token) noexcept : view_{token.view_} {}
    /// Throws InstanceSpecifierException for an invalid text.
    explicit InstanceSpecifier(StringView meta_model_identifier);
#else
    /// Throws CoreException (137 or 138) for an invalid text.
    explicit InstanceSpecifier(StringView meta_model_identifier);
    static Result<InstanceSpecifier> Create(StringView meta_model_identifier) noexcept;
#endif

    StringView ToString() const noexcept { return view_; }

    friend bool operator==(InstanceSpecifier const& a, InstanceSpecifier const& b) noexcept {
      return a.view_ == b.view_;
    }
    friend bool operator!=(InstanceSpecifier const& a, InstanceSpecifier const& b) noexcept { return !(a == b); }
    friend bool operator<(InstanceSpecifier const& a, InstanceSpecifier const& b) noexcept { return a.view_ < b.view_; }
    friend bool operator==(InstanceSpecifier const& a, StringView b) noexcept { return a.view_ == b; }
    friend bool operator!=(InstanceSpecifier const& a, StringView b) noexcept { return !(a == b); }

   private:
    struct Validated {};
    InstanceSpecifier(StringView view, Validated) noexcept : view_{view} {}

    StringView view_;
  };

#if ORVA_FLAVOUR_19_03
  /// Preconstruct, then the specifier; an invalid text gives the error unchanged.
  Result<InstanceSpecifier> MakeInstanceSpecifier(StringView meta_model_identifier) noexcept;
#endif

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::core
