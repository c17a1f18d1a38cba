// The installation-directory table and the path helpers. This file is also compiled into
// libtovo_osal_stub, so that code under test finds the same paths as in production.

#include <array>
#include <cstddef>

#include "tovo/osal/common.h"

namespace tovo::osal::common {
namespace {

// A row keeps both spellings because one can't be derived from the other by a fixed prefix: "bin"
// belongs to "/usr/bin", but "etc" belongs to "/etc". Row order must match the enumerator values
// in common.h, since the kind itself is the index.
struct Directory_row {
  char const* full;
  char const* relative;
};

// Constant data indexed by kind: nothing to build at load, nothing destroyed at exit.
constexpr std::array<Directory_row, 12> directory_table{{
    {"/usr/bin", "bin"},
    {"/usr/sbin", "sbin"},
    {"/usr/libexec", "libexec"},
    {"/etc", "etc"},
    {"/usr/com", "com"},
    {"/var", "var"},
    {"/var/run", "var/run"},
    {"/usr/lib", "lib"},
    {"/usr/share", "share"},
    {"/usr/share", "share"},
    {"/etc/adaptive", "etc/adaptive"},
    {"/var/run/adaptive", "var/run/adaptive"},
}};

// Both helpers go through get_directory, which common.h has already declared, so the named getters
// below share its lookup and bounds check.
std::string relative(Directory_type kind) { return get_directory(kind, Directory_variant::relative); }
std::string full(Directory_type kind) { return get_directory(kind, Directory_variant::full); }

}  // namespace

std::string get_directory(Directory_type kind, Directory_variant variant) {
  // The cast to an unsigned type lets one comparison cover both ends: a kind forced to -1 becomes
  // a huge index and is rejected just like 12.
  auto const index = static_cast<std::size_t>(kind);
  // This must come before the indexing, because operator[] on std::array does not check its
  // bounds.
  if (index >= directory_table.size()) return {};
  Directory_row const& row = directory_table[index];
  // The chosen literal is copied into a new string that the caller owns. For example, runstate is
  // 6, so the full variant gives "/var/run" and the relative one "var/run".
  return variant == Directory_variant::full ? row.full : row.relative;
}

std::string get_bin_dir() { return relative(Directory_type::bin); }
std::string get_full_bin_dir() { return full(Directory_type::bin); }
std::string get_sbin_dir() { return relative(Directory_type::sbin); }
std::string get_full_sbin_dir() { return full(Directory_type::sbin); }
std::string get_libexec_dir() { return relative(Directory_type::libexec); }
std::string get_full_libexec_dir() { return full(Directory_type::libexec); }
std::string get_sysconf_dir() { return relative(Directory_type::sysconf); }
std::string get_full_sysconf_dir() { return full(Directory_type::sysconf); }
std::string get_sharedstate_dir() { return relative(Directory_type::sharedstate); }
std::string get_full_sharedstate_dir() { return full(Directory_type::sharedstate); }
std::string get_localstate_dir() { return relative(Directory_type::localstate); }
std::string get_full_localstate_dir() { return full(Directory_type::localstate); }
std::string get_runstate_dir() { return relative(Directory_type::runstate); }
std::string get_full_runstate_dir() { return full(Directory_type::runstate); }
std::string get_lib_dir() { return relative(Directory_type::lib); }
std::string get_full_lib_dir() { return full(Directory_type::lib); }
// The dataroot and data kinds have rows of their own, 8 and 9, with equal text, so a change to one
// does not carry over to the other.
std::string get_dataroot_dir() { return relative(Directory_type::dataroot); }
std::string get_full_dataroot_dir() { return full(Directory_type::dataroot); }
std::string get_data_dir() { return relative(Directory_type::data); }
std::string get_full_data_dir() { return full(Directory_type::data); }
std::string get_adaptive_sysconf_dir() { return relative(Directory_type::adaptive_sysconf); }
std::string get_full_adaptive_sysconf_dir() { return full(Directory_type::adaptive_sysconf); }
std::string get_adaptive_runstate_dir() { return relative(Directory_type::adaptive_runstate); }
std::string get_full_adaptive_runstate_dir() { return full(Directory_type::adaptive_runstate); }

// The prefix is a literal of its own, not taken from the table: changing it here leaves the
// "/usr/..." rows as they are.
std::string get_install_prefix() { return "/usr"; }
std::string get_adaptive_dir() { return "adaptive"; }

// The elements are taken by value: the signature is shared with the OS-call double.
std::string join_path(std::vector<std::string> elements) {  // NOLINT(performance-unnecessary-value-param)
  std::string path;
  for (std::string const& element : elements) {
    path += element;
    // The separator is added even after an empty element, so {"", "etc"} grows to "/etc/" and ends
    // as "/etc".
    path += '/';
  }
  // The check matters for an empty list, as pop_back on an empty string is undefined. A single
  // empty element gives "/" and then the empty string.
  if (!path.empty()) path.pop_back();
  return path;
}

}  // namespace tovo::osal::common
