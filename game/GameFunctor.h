#pragma once
// A functor over any callable, for completions and named callbacks of game objects.
#include "studio/hxCallbacks.h"

#include <functional>
#include <utility>

class TGameFunctor : public ThxFunctorBase {
public:
    explicit TGameFunctor(std::function<void(hxCallbackArgs*)> fn) : m_fn(std::move(fn)) {}
    void Call(hxCallbackArgs* args) override
    {
        if (m_fn)
            m_fn(args);
    }

private:
    std::function<void(hxCallbackArgs*)> m_fn;
};

// A new functor that calls fn; the receiver owns it.
inline ThxFunctorBase* MakeFunctor(std::function<void(hxCallbackArgs*)> fn)
{
    return new TGameFunctor(std::move(fn));
}
