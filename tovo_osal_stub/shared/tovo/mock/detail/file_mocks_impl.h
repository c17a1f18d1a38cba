#pragma once
/// The hooks and the operations of the glob and rename mock classes. Included by one source
/// unit of each mock library after it has completed its `Library` tag.

#include "tovo/mock/detail/mock_hook.h"
#include "tovo/mock/file_mocks.h"

namespace tovo::mock {
namespace detail TOVO_MOCK_HIDDEN {

template <class Library>
struct File_hooks {
  static inline Hooked_call<int(char const*, int, int (*)(char const*, int), glob_t*), Library> glob{"glob"};
  static inline Hooked_call<void(glob_t*), Library> globfree{"globfree"};
  static inline Hooked_call<int(char const*, char const*), Library> rename{"rename"};
};

}  // namespace TOVO_MOCK_HIDDEN
}  // namespace tovo::mock

namespace tovo::mock {

template <class L>
Glob<L>::Glob() {
  using H = detail::File_hooks<L>;
  detail::Installation<2> installation;
  installation.template add<&Glob::glob>(H::glob.hook, this);
  installation.template add<&Glob::globfree>(H::globfree.hook, this);
  installation.commit();
}
template <class L>
Glob<L>::~Glob() {
  detail::File_hooks<L>::glob.hook.uninstall();
  detail::File_hooks<L>::globfree.hook.uninstall();
}

template <class L>
Stdio<L>::Stdio() {
  detail::File_hooks<L>::rename.hook.template install<&Stdio::rename>(this);
}
template <class L>
Stdio<L>::~Stdio() {
  detail::File_hooks<L>::rename.hook.uninstall();
}

}  // namespace tovo::mock
