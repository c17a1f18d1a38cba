#pragma once
/// The calls that the Unistd and open mocks of both mock libraries have in common: their
/// hooks, their call-real defaults, their installation and their removal. The classes
/// themselves differ (the OS-call double's Unistd mocks seven calls more, its Fcntl the two
/// forms of fcntl too), so each library declares its own and puts its further calls after
/// these, in the same orders. Included by one source unit of each mock library after it has
/// completed its `Library` tag.

#include <gmock/gmock.h>

#include <cstddef>

#include "tovo/mock/detail/mock_hook.h"

namespace tovo::mock {
namespace detail TOVO_MOCK_HIDDEN {

/// close, fdatasync, write, read and readlink, in the order of the mockers.
template <class Library>
struct Unistd_hooks {
  static inline Hooked_call<int(int), Library> close{"close"};
  static inline Hooked_call<int(int), Library> fdatasync{"fdatasync"};
  static inline Hooked_call<long(int, void const*, unsigned long), Library> write{"write"};
  static inline Hooked_call<long(int, void*, unsigned long), Library> read{"read"};
  static inline Hooked_call<long(char const*, char*, unsigned long), Library> readlink{"readlink"};

  /// The defaults are set read first, then in the order of the mockers.
  template <class Mock>
  static void default_to_real(Mock& mock) {
    using testing::_;
    using testing::Invoke;
    ON_CALL(mock, read(_, _, _)).WillByDefault(Invoke(read.real_action()));
    ON_CALL(mock, close(_)).WillByDefault(Invoke(close.real_action()));
    ON_CALL(mock, write(_, _, _)).WillByDefault(Invoke(write.real_action()));
    ON_CALL(mock, fdatasync(_)).WillByDefault(Invoke(fdatasync.real_action()));
    ON_CALL(mock, readlink(_, _, _)).WillByDefault(Invoke(readlink.real_action()));
  }

  template <class Mock, std::size_t N>
  static void install(Installation<N>& installation, Mock* mock) {
    installation.template add<&Mock::close>(close.hook, mock);
    installation.template add<&Mock::fdatasync>(fdatasync.hook, mock);
    installation.template add<&Mock::write>(write.hook, mock);
    installation.template add<&Mock::read>(read.hook, mock);
    installation.template add<&Mock::readlink>(readlink.hook, mock);
  }

  static void uninstall() noexcept {
    close.hook.uninstall();
    fdatasync.hook.uninstall();
    write.hook.uninstall();
    read.hook.uninstall();
    readlink.hook.uninstall();
  }
};

/// The two forms of open: their own hooks and caches over the one symbol. The mock class
/// has the members call_real_open_2 and call_real_open_3, which the defaults invoke.
template <class Library>
struct Open_hooks {
  static inline Hooked_call<int(char const*, int), Library> open_2{"open"};
  static inline Hooked_call<int(char const*, int, unsigned int), Library> open_3{"open"};

  template <class Mock>
  static void default_to_real(Mock& mock) {
    using testing::_;
    ON_CALL(mock, open(_, _)).WillByDefault(testing::Invoke(&mock, &Mock::call_real_open_2));
    ON_CALL(mock, open(_, _, _)).WillByDefault(testing::Invoke(&mock, &Mock::call_real_open_3));
  }

  template <class Mock, std::size_t N>
  static void install(Installation<N>& installation, Mock* mock) {
    using Open_2 = int (Mock::*)(char const*, int);
    using Open_3 = int (Mock::*)(char const*, int, unsigned int);
    installation.template add<static_cast<Open_2>(&Mock::open)>(open_2.hook, mock);
    installation.template add<static_cast<Open_3>(&Mock::open)>(open_3.hook, mock);
  }

  static void uninstall() noexcept {
    open_2.hook.uninstall();
    open_3.hook.uninstall();
  }
};

}  // namespace TOVO_MOCK_HIDDEN
}  // namespace tovo::mock
