#pragma once
/// The call hooks shared by libtovo_osal_stub and libtovo_testutils. Each library compiles
/// this code into itself with hidden visibility and instantiates the hook tables over its
/// own tag type, so the two libraries share no state and neither can bind to the other's
/// copy: a real-call lookup with RTLD_NEXT always starts after the library that made it.
///
/// Every record here is constant-initialised and trivially destructible: a call that
/// arrives before the library's static initialisation or after its static destruction
/// finds the hook free and takes the real path.

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#define TOVO_MOCK_HIDDEN __attribute__((visibility("hidden")))

namespace tovo::mock {
namespace detail TOVO_MOCK_HIDDEN {

/// A recursive mutex that is usable from static initialisation on.
class Recursive_mutex {
 public:
  constexpr Recursive_mutex() noexcept = default;
  Recursive_mutex(Recursive_mutex const&) = delete;
  Recursive_mutex& operator=(Recursive_mutex const&) = delete;

  void lock() {
    if (int const error = pthread_mutex_lock(&mutex_); error != 0) {
      throw std::system_error(error, std::system_category(), "mock hook lock");
    }
  }
  void unlock() noexcept { pthread_mutex_unlock(&mutex_); }

 private:
  pthread_mutex_t mutex_ = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
};

/// Where the real function is looked up. RTLD_NEXT finds the next definition after the
/// library that asks; sanitizer runtimes intercept some of the same names, and a thread
/// started past their interceptor is unknown to them, so a library built for a sanitizer
/// may ask for the process's first definition instead.
enum class Lookup { next, first };

/// The resolver of one libc function: looked up by name on first use and cached for the
/// life of the process. Two threads resolving at once store the same pointer. `Library`
/// (the tag of the library that compiles it) gives the lookup and keeps every
/// instantiation, lambdas included, apart from the other library's.
template <class Signature, class Library>
class Real_function;

template <class R, class... A, class Library>
class Real_function<R(A...), Library> {
 public:
  using Pointer = R (*)(A...);

  constexpr explicit Real_function(char const* symbol) noexcept : symbol_(symbol) {}

  R operator()(A... args) const {
    Pointer function = cache_.load(std::memory_order_acquire);
    if (function == nullptr) function = resolve();
    return function(args...);
  }

  char const* symbol() const noexcept { return symbol_; }

 private:
  // Out of line on purpose: the lookup must be made from this library's own code.
  [[gnu::noinline]] Pointer resolve() const {
    dlerror();
    void* const address = dlsym(Library::lookup == Lookup::next ? RTLD_NEXT : RTLD_DEFAULT, symbol_);
    if (address == nullptr) {
      char const* const text = dlerror();
      throw std::runtime_error(std::string("dlsym(") + symbol_ + ") failed: " + (text != nullptr ? text : ""));
    }
    auto const function = reinterpret_cast<Pointer>(address);
    cache_.store(function, std::memory_order_release);
    return function;
  }

  char const* symbol_;
  mutable std::atomic<Pointer> cache_{nullptr};
};

/// The hooks whose mock calls the calling thread is inside, innermost last: a mock method
/// may free its own hook (a disable_ member called from an action), and uninstall must not
/// wait for the calls of its own thread.
struct Calls_of_this_thread {
  static constexpr std::size_t capacity = 32;  // deeper nesting is not told apart
  void const* hooks[capacity];
  std::size_t depth;

  static Calls_of_this_thread& get() noexcept {
    static thread_local Calls_of_this_thread calls{};
    return calls;
  }
  void push(void const* hook) noexcept {
    if (depth < capacity) hooks[depth] = hook;
    ++depth;
  }
  void pop() noexcept { --depth; }
  unsigned long count(void const* hook) const noexcept {
    unsigned long found = 0;
    for (std::size_t i = 0; i < depth && i < capacity; ++i)
      found += hooks[i] == hook ? 1 : 0;
    return found;
  }
};

/// Counts the mock calls in progress through one hook, so that uninstall can wait for them
/// without any lock being held across a call. Constant-initialised.
class Call_count {
 public:
  constexpr Call_count() noexcept = default;
  Call_count(Call_count const&) = delete;
  Call_count& operator=(Call_count const&) = delete;

  void enter() noexcept {
    pthread_mutex_lock(&mutex_);
    forget_other_processes();
    ++calls_;
    pthread_mutex_unlock(&mutex_);
    Calls_of_this_thread::get().push(this);
  }
  void leave() noexcept {
    pthread_mutex_lock(&mutex_);
    forget_other_processes();
    --calls_;
    pthread_cond_broadcast(&fewer_);
    pthread_mutex_unlock(&mutex_);
    Calls_of_this_thread::get().pop();
  }
  /// Returns once no call is in progress but those of the calling thread.
  void wait_for_others() noexcept {
    unsigned long const own = Calls_of_this_thread::get().count(this);
    pthread_mutex_lock(&mutex_);
    forget_other_processes();
    while (calls_ > own)
      pthread_cond_wait(&fewer_, &mutex_);
    pthread_mutex_unlock(&mutex_);
  }

 private:
  // A forked child inherits the count of threads that it does not have: those calls never
  // return there, and the child's own count starts at the fork.
  void forget_other_processes() noexcept {
    pid_t const process = ::getpid();
    if (process == process_) return;
    process_ = process;
    calls_ = Calls_of_this_thread::get().count(this);
  }

  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t fewer_ = PTHREAD_COND_INITIALIZER;
  unsigned long calls_ = 0;
  pid_t process_ = 0;
};

/// The record of one mocked call: free, or bound to one live mock object. A locked hook
/// takes its lock only to bind, to free and to enter a call, never across the mock call
/// itself: a real call that blocks inside a default (a read of an empty pipe) holds back no
/// other thread's call. Uninstall waits until the calls that entered before it have
/// returned, so the object outlives every call made on it. The unlocked form
/// (pthread_join) leaves the object's lifetime to the test.
template <class Signature, class Library, bool Locked = true>
class Mock_hook;

template <class R, class... A, class Library, bool Locked>
class Mock_hook<R(A...), Library, Locked> {
 public:
  using Thunk = R (*)(void*, A...);

  constexpr explicit Mock_hook(char const* symbol) noexcept : symbol_(symbol) {}

  /// The forwarder rule: the real function while free, the bound mock method otherwise.
  /// A hook found free again under the lock (uninstalled after the flag was read) also
  /// goes to the real function.
  template <class Real>
  R forward(Real const& real, A... args) {
    if (!enabled_.load(std::memory_order_acquire)) return real(args...);
    if constexpr (Locked) {
      std::unique_lock<Recursive_mutex> lock(mutex_);
      Thunk const thunk = thunk_.load(std::memory_order_relaxed);
      if (thunk == nullptr) {
        lock.unlock();
        return real(args...);
      }
      void* const object = object_.load(std::memory_order_relaxed);
      calls_.enter();
      lock.unlock();
      Leave const leave{calls_};
      return thunk(object, args...);
    } else {
      Thunk const thunk = thunk_.load(std::memory_order_acquire);
      void* const object = object_.load(std::memory_order_acquire);
      if (thunk == nullptr || object == nullptr) return real(args...);
      return thunk(object, args...);
    }
  }

  /// Binds `Method` of `object`; throws std::logic_error when the hook is taken.
  template <auto Method, class Class>
  void install(Class* object) {
    [[maybe_unused]] auto guard = lock();
    if (thunk_.load(std::memory_order_relaxed) != nullptr) {
      throw std::logic_error(std::string("Mock function already registered: ") + symbol_);
    }
    object_.store(object, std::memory_order_release);
    thunk_.store(&call<Class, Method>, std::memory_order_release);
    enabled_.store(true, std::memory_order_release);
  }

  /// Frees the hook, then waits until the mock calls in progress through it on other
  /// threads have returned. A lock that fails here ends the process: destructors call this.
  void uninstall() noexcept {
    {
      [[maybe_unused]] auto guard = lock();
      enabled_.store(false, std::memory_order_release);
      thunk_.store(nullptr, std::memory_order_release);
      object_.store(nullptr, std::memory_order_release);
    }
    if constexpr (Locked) calls_.wait_for_others();
  }

  /// Keeps every mock call through this hook waiting at its entry until the returned lock
  /// is released, so that the owner of a newly installed object can set its expectations
  /// before any call arrives.
  std::unique_lock<Recursive_mutex> hold() {
    static_assert(Locked, "an unlocked hook cannot hold its calls back");
    return std::unique_lock<Recursive_mutex>(mutex_);
  }

  char const* symbol() const noexcept { return symbol_; }

 private:
  struct Leave {
    Call_count& count;
    explicit Leave(Call_count& entered) noexcept : count(entered) {}
    Leave(Leave const&) = delete;
    Leave& operator=(Leave const&) = delete;
    ~Leave() { count.leave(); }
  };

  template <class Class, auto Method>
  static R call(void* object, A... args) {
    return static_cast<R>((static_cast<Class*>(object)->*Method)(args...));
  }

  auto lock() {
    if constexpr (Locked) {
      return std::unique_lock<Recursive_mutex>(mutex_);
    } else {
      return 0;
    }
  }

  char const* symbol_;
  std::atomic<bool> enabled_{false};
  std::atomic<Thunk> thunk_{nullptr};
  std::atomic<void*> object_{nullptr};
  Recursive_mutex mutex_;
  Call_count calls_;
};

/// A hook and the resolver of the same signature and symbol: the common case.
template <class Signature, class Library, bool Locked = true>
class Hooked_call;

template <class R, class... A, class Library, bool Locked>
class Hooked_call<R(A...), Library, Locked> {
 public:
  constexpr explicit Hooked_call(char const* symbol) noexcept : hook(symbol), real(symbol) {}

  R operator()(A... args) { return hook.forward(real, args...); }

  /// A default action that runs the real call, whatever the hook holds.
  auto real_action() const {
    return [this](A... args) -> R { return real(args...); };
  }

  Mock_hook<R(A...), Library, Locked> hook;
  Real_function<R(A...), Library> real;
};

/// Installs a mock object's hooks in order; unless committed, uninstalls the ones it
/// installed, in reverse order, so that a failed constructor leaves no hook bound.
template <std::size_t N>
class Installation {
 public:
  Installation() = default;
  Installation(Installation const&) = delete;
  Installation& operator=(Installation const&) = delete;
  ~Installation() {
    if (committed_) return;
    for (std::size_t i = count_; i > 0; --i)
      undo_[i - 1].run(undo_[i - 1].hook);
  }

  template <auto Method, class Hook, class Class>
  void add(Hook& hook, Class* object) {
    hook.template install<Method>(object);
    undo_[count_++] = Undo{&hook, [](void* h) { static_cast<Hook*>(h)->uninstall(); }};
  }

  void commit() noexcept { committed_ = true; }

 private:
  struct Undo {
    void* hook;
    void (*run)(void*);
  };
  std::array<Undo, N> undo_{};
  std::size_t count_ = 0;
  bool committed_ = false;
};

}  // namespace TOVO_MOCK_HIDDEN
}  // namespace tovo::mock
