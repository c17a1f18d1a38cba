#include "tovo/core/util/shared_lib_proxy.h"

#include <dlfcn.h>

namespace tovo::core::util {

Shared_lib_proxy::Shared_lib_proxy(std::string const& path) : handle_{::dlopen(path.c_str(), RTLD_NOW)} {
  parse_error();
}

Shared_lib_proxy::~Shared_lib_proxy() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

// A null handle would make dlsym search the whole process, so a library that did not open
// would seem to hold every symbol that some other library defines.
void* Shared_lib_proxy::get_symbol_address(std::string const& name) const {
  static_cast<void>(::dlerror());
  if (handle_ == nullptr) return nullptr;
  return ::dlsym(handle_, name.c_str());
}

// A library that did not open stays the error of every look-up, and keeps its reason.
bool Shared_lib_proxy::parse_error() {
  char const* text = ::dlerror();
  if (handle_ == nullptr) {
    if (last_error_.empty()) last_error_ = text != nullptr ? text : "the library was not loaded";
    return true;
  }
  if (text == nullptr) {
    last_error_.clear();
    return false;
  }
  last_error_ = text;
  return true;
}

}  // namespace tovo::core::util
