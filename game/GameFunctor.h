#pragma once
// A functor over any callable, for completions and named callbacks of game objects.
#include "studio/hxCallbacks.h"

#include <functional>
#include <typeinfo>
#include <utility>

class TGameFunctor : public ThxFunctorBase {
public:
    explicit TGameFunctor(std::function<void(hxCallbackArgs*)> fn) : m_fn(std::move(fn))
    {
        if (const auto* pointer = m_fn.target<void (*)(hxCallbackArgs*)>())
            m_code = reinterpret_cast<const void*>(*pointer);
    }
    // A handler that takes no arguments; the functor still names it, not the adapter.
    explicit TGameFunctor(std::function<void()> fn) : m_target(&fn.target_type())
    {
        if (const auto* pointer = fn.target<void (*)()>())
            m_code = reinterpret_cast<const void*>(*pointer);
        m_fn = [fn = std::move(fn)](hxCallbackArgs*) { fn(); };
    }
    void Call(hxCallbackArgs* args) override
    {
        if (m_fn)
            m_fn(args);
    }

    // What it calls: a plain function's code, else the type of the function object (a
    // lambda's type names the lambda).
    const void* CalledCode() const override { return m_code; }
    const std::type_info& TargetType() const { return m_target ? *m_target : m_fn.target_type(); }

private:
    const std::type_info* m_target = nullptr;
    const void* m_code = nullptr;
    std::function<void(hxCallbackArgs*)> m_fn;
};

// A new functor that calls fn; the receiver owns it.
inline ThxFunctorBase* MakeFunctor(std::function<void(hxCallbackArgs*)> fn)
{
    return new TGameFunctor(std::move(fn));
}
