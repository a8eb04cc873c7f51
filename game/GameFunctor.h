#pragma once
// A functor over any callable, for completions and named callbacks of game objects.
#include "studio/hxCallbacks.h"

#include <functional>
#include <typeinfo>
#include <utility>

class TGameFunctor : public ThxFunctorBase {
public:
    explicit TGameFunctor(std::function<void(hxCallbackArgs*)> fn) : m_fn(std::move(fn)) {}
    // A handler that takes no arguments; the functor still names it, not the adapter.
    explicit TGameFunctor(std::function<void()> fn)
        : m_target(&fn.target_type()), m_fn([fn = std::move(fn)](hxCallbackArgs*) { fn(); })
    {
    }
    void Call(hxCallbackArgs* args) override
    {
        if (m_fn)
            m_fn(args);
    }

    // The type of what it calls (the hooks' description names handlers by it).
    const std::type_info& TargetType() const { return m_target ? *m_target : m_fn.target_type(); }

private:
    const std::type_info* m_target = nullptr;
    std::function<void(hxCallbackArgs*)> m_fn;
};

// A new functor that calls fn; the receiver owns it.
inline ThxFunctorBase* MakeFunctor(std::function<void(hxCallbackArgs*)> fn)
{
    return new TGameFunctor(std::move(fn));
}
