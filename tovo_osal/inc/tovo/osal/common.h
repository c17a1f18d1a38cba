#pragma once
/// The platform's installation directories, the running executable's path and a path
/// joiner. The directory table is constant between load and exit: every function may be
/// called from any thread. libtovo_osal_stub exports the same functions with the same
/// table; only its get_executable_path can be redirected.

#include <string>
#include <vector>

namespace tovo::osal::common {

enum class Directory_type {
  bin = 0,
  sbin = 1,
  libexec = 2,
  sysconf = 3,
  sharedstate = 4,
  localstate = 5,
  runstate = 6,
  lib = 7,
  dataroot = 8,
  data = 9,
  adaptive_sysconf = 10,
  adaptive_runstate = 11,
};

enum class Directory_variant { relative = 0, full = 1 };

/// The full path of `kind` for Directory_variant::full, its relative path for any other
/// variant value; the empty string for a kind outside the table.
std::string get_directory(Directory_type kind, Directory_variant variant);

std::string get_bin_dir();                     // "bin"
std::string get_full_bin_dir();                // "/usr/bin"
std::string get_sbin_dir();                    // "sbin"
std::string get_full_sbin_dir();               // "/usr/sbin"
std::string get_libexec_dir();                 // "libexec"
std::string get_full_libexec_dir();            // "/usr/libexec"
std::string get_sysconf_dir();                 // "etc"
std::string get_full_sysconf_dir();            // "/etc"
std::string get_sharedstate_dir();             // "com"
std::string get_full_sharedstate_dir();        // "/usr/com"
std::string get_localstate_dir();              // "var"
std::string get_full_localstate_dir();         // "/var"
std::string get_runstate_dir();                // "var/run"
std::string get_full_runstate_dir();           // "/var/run"
std::string get_lib_dir();                     // "lib"
std::string get_full_lib_dir();                // "/usr/lib"
std::string get_dataroot_dir();                // "share"
std::string get_full_dataroot_dir();           // "/usr/share"
std::string get_data_dir();                    // "share"
std::string get_full_data_dir();               // "/usr/share"
std::string get_adaptive_sysconf_dir();        // "etc/adaptive"
std::string get_full_adaptive_sysconf_dir();   // "/etc/adaptive"
std::string get_adaptive_runstate_dir();       // "var/run/adaptive"
std::string get_full_adaptive_runstate_dir();  // "/var/run/adaptive"

/// "/usr". Never throws.
std::string get_install_prefix();
/// "adaptive". Never throws.
std::string get_adaptive_dir();

/// The target of /proc/self/exe, read through tovo::osal::posix::readlink; empty when the
/// link cannot be read.
std::string get_executable_path();

/// Every element followed by one '/', then one trailing '/' removed; nothing else is
/// normalised, so {"a/", "b"} gives "a//b".
std::string join_path(std::vector<std::string> elements);

}  // namespace tovo::osal::common
