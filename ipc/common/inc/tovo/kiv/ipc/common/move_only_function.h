#pragma once
/// A callable that can be moved but not copied, so that a job can own what it carries (a
/// connection, a buffer). Calling an empty one throws std::bad_function_call.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace tovo::kiv::ipc::common {

template <class Signature>
class Move_only_function;

template <class R, class... Args>
class Move_only_function<R(Args...)> {
 public:
  Move_only_function() noexcept = default;
  Move_only_function(std::nullptr_t) noexcept {}
  template <class F, std::enable_if_t<!std::is_same_v<std::decay_t<F>, Move_only_function> &&
                                          std::is_invocable_r_v<R, std::decay_t<F>&, Args...>,
                                      int> = 0>
  Move_only_function(F&& f)  // NOLINT(bugprone-forwarding-reference-overload): constrained to callables
      : m_function{std::make_unique<Functor<std::decay_t<F>>>(std::forward<F>(f))} {}
  Move_only_function(Move_only_function&&) noexcept = default;
  Move_only_function& operator=(Move_only_function&&) noexcept = default;
  Move_only_function(Move_only_function const&) = delete;
  Move_only_function& operator=(Move_only_function const&) = delete;
  ~Move_only_function() = default;

  R operator()(Args... args) {
    if (!m_function) throw std::bad_function_call{};
    return m_function->invoke(std::forward<Args>(args)...);
  }
  explicit operator bool() const noexcept { return m_function != nullptr; }

  class Type_erased_function {
   public:
    virtual ~Type_erased_function() = default;
    virtual R invoke(Args... args) = 0;
  };

  template <class F>
  class Functor final : public Type_erased_function {
   public:
    template <class G>
    // Made only by Move_only_function, from the callable it was given, never from a Functor.
    explicit Functor(G&& g) : m_callable{std::forward<G>(g)} {}  // NOLINT(bugprone-forwarding-reference-overload)
    R invoke(Args... args) override { return std::invoke(m_callable, std::forward<Args>(args)...); }

   private:
    F m_callable;
  };

 private:
  std::unique_ptr<Type_erased_function> m_function;
};

}  // namespace tovo::kiv::ipc::common
