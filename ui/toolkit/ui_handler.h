// A view's event handler: an optional callable that can be told from an empty one and from the
// do-nothing handler that modal layers are filled with.
//
// Assigning any callable (a lambda, a function) sets it; assigning an empty handler or nullptr
// clears it. The do-nothing handler counts as set, so that a modal layer takes events, but the
// host can still recognise it (a do-nothing drag handler never starts a drag).
#pragma once

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

namespace Tavrik {

template <typename Signature>
class uiHandler;

template <typename R, typename... Args>
class uiHandler<R(Args...)> {
public:
    uiHandler() = default;
    uiHandler(std::nullptr_t) noexcept {}
    template <typename F>
        requires(!std::same_as<std::remove_cvref_t<F>, uiHandler> && std::is_invocable_r_v<R, F&, Args...>)
    uiHandler(F&& function) : function_(std::forward<F>(function))
    {
    }

    // The handler that does nothing (and answers a default value where it must answer).
    static uiHandler NoOp()
    {
        uiHandler handler([](Args...) { return R(); });
        handler.noOp_ = true;
        return handler;
    }

    explicit operator bool() const noexcept { return static_cast<bool>(function_); }
    bool IsNoOp() const noexcept { return noOp_; }
    R operator()(Args... args) const { return function_(std::forward<Args>(args)...); }

private:
    std::function<R(Args...)> function_;
    bool noOp_ = false;
};

}  // namespace Tavrik
