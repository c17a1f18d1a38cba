#include <gtest/gtest.h>

#include <future>
#include <string>

#include "ara/core/core_error_domain.h"
#include "ara/core/future_error_domain.h"
#include "ara/core/instance_specifier_error_domain.h"
#include "tovo/core/errc_util.h"

namespace {

struct Lookup {
  char const* (*lookup)(std::int32_t const&) noexcept;
  std::int32_t value;
  char const* text;
};

TEST(ErrcTables, GiveEachTextExactlyAndAFallbackForUnknownCodes) {
  using namespace tovo::core;
  std::vector<Lookup> cases{
      {future_errc_util::errc_to_string, 101, "future_errc::broken_promise"},
      {future_errc_util::errc_to_string, 103, "promise_already_satisfied"},
      {future_errc_util::errc_to_string, 104, "future_errc::no_state"},
      {future_errc_util::errc_to_string, 100, "Unknown error code type"},
  };
#if ORVA_TEST_FLAVOUR == 1903
  cases.insert(cases.end(),
               {
                   {posix_errc_util::errc_to_string, 91, "PosixErrc::wrong_protocol_type "},
                   {posix_errc_util::errc_to_string, 201, "PosixErrc::operation_would_block"},
                   {posix_errc_util::errc_to_string, 202, "PosixErrc::not_supported"},
                   {posix_errc_util::errc_to_string, 2, "PosixErrc::no_such_file_or_directory"},
                   {posix_errc_util::errc_to_string, 0, "Unknown error code type"},
                   {instance_specifier_errc_util::errc_to_string, 1, "InstanceSpecifierErrc::invalid_specifier"},
                   {instance_specifier_errc_util::errc_to_string, 2, "Unknown error code type"},
               });
#else
  cases.insert(cases.end(),
               {
                   {core_errc_util::errc_to_string, 22, "an invalid argument was passed to a function"},
                   {core_errc_util::errc_to_string, 137, "given string is not a valid model element shortname"},
                   {core_errc_util::errc_to_string, 138, "missing or invalid path to model element"},
                   {core_errc_util::errc_to_string, 1, "Unknown error code type"},
               });
#endif
  for (Lookup const& c : cases)
    EXPECT_STREQ(c.lookup(c.value), c.text) << c.value;
}

TEST(FutureErrorDomain, NamesItselfAndThrowsItsException) {
  auto const& domain = ara::core::GetFutureErrorDomain();
  EXPECT_STREQ(domain.Name(), "Future");
  EXPECT_EQ(domain.Id(), 0x8000000000000013ULL);
  auto const code = ara::core::MakeErrorCode(ara::core::FutureErrc::kPromiseAlreadySatisfied, 0);
  try {
    code.ThrowAsException();
  } catch (ara::core::FutureException const& e) {
    EXPECT_STREQ(e.what(), "promise_already_satisfied");
    EXPECT_EQ(e.Error(), code);
  }
}

TEST(FutureErrorDomain, MapsStandardFutureErrors) {
  using std::future_errc;
  std::pair<future_errc, std::int32_t> const cases[] = {{future_errc::promise_already_satisfied, 103},
                                                        {future_errc::future_already_retrieved, 102},
                                                        {future_errc::broken_promise, 104},
                                                        {future_errc::no_state, 104}};
  for (auto [errc, value] : cases) {
    EXPECT_EQ(ara::core::future_errc_from_std_error(std::future_error{errc}).Value(), value);
  }
}

#if ORVA_TEST_FLAVOUR == 2011
TEST(CoreErrorDomain, NamesItselfAndItsCodesAndThrowsCoreException) {
  auto const& domain = ara::core::GetCoreErrorDomain();
  EXPECT_STREQ(domain.Name(), "Core");
  EXPECT_EQ(domain.Id(), 0x8000000000000014ULL);
  tovo::core::Error_code const code{ara::core::CoreErrc::kInvalidArgument};
  // The base class gives the same text through the domain as the subclass through its table.
  ara::core::Exception const plain{code};
  EXPECT_STREQ(plain.what(), "an invalid argument was passed to a function");
  EXPECT_THROW(code.ThrowAsException(), ara::core::CoreException);
}
#else
TEST(InstanceSpecifierErrorDomain, NamesItselfAndThrowsItsException) {
  auto const& domain = ara::core::GetInstanceSpecifierErrorDomain();
  EXPECT_STREQ(domain.Name(), "InstanceSpecifier");
  EXPECT_EQ(domain.Id(), 0xC00000007A000123ULL);
  try {
    domain.ThrowAsException(tovo::core::Error_code{ara::core::InstanceSpecifierErrc::kInvalidSpecifier});
  } catch (ara::core::InstanceSpecifierException const& e) {
    EXPECT_STREQ(e.what(), "InstanceSpecifierErrc::invalid_specifier");
  }
}
#endif

}  // namespace
