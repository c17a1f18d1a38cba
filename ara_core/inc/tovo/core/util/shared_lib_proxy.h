#pragma once
/// The owner of one dynamically loaded library: opened with RTLD_NOW at construction,
/// closed at destruction. Loading failures are values, never exceptions: the handle is
/// null and `last_error` holds the loader's text.
///
/// The loader's error state is per thread, so a look-up and its `parse_error` must run on
/// the same thread; a proxy is not shared between threads without its owner's lock.

#include <string>

namespace tovo::core::util {

class Shared_lib_proxy {
 public:
  explicit Shared_lib_proxy(std::string const& path);
  ~Shared_lib_proxy();
  Shared_lib_proxy(Shared_lib_proxy const&) = delete;
  Shared_lib_proxy& operator=(Shared_lib_proxy const&) = delete;

  /// Clears any pending loader error, then looks `name` up; null when not found. Call
  /// `parse_error` afterwards to tell a missing symbol from a null one. A proxy whose
  /// library did not open finds nothing: null, and `parse_error` says so.
  void* get_symbol_address(std::string const& name) const;
  /// Takes the loader's last error: stores it and returns true, or clears the stored
  /// error and returns false when there is none. A proxy whose library did not open
  /// always returns true and keeps the reason in `last_error`.
  bool parse_error();

  void* handle() const noexcept { return handle_; }
  std::string const& last_error() const noexcept { return last_error_; }

 private:
  void* handle_;
  std::string last_error_;
};

}  // namespace tovo::core::util
