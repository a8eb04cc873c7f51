#pragma once
// Named callbacks: layouts name their handlers by text ("OnClickCallback"), game objects
// register functors under those names. The same functors serve as one-shot continuations
// (an animation's completion). The registry never owns a functor; see the ownership table
// in docs/architecture.md for who deletes which functor.
#include <map>
#include <string>

struct hxCallbackArgs {
    void* sender = nullptr; // the widget's hxWidget for widget events, the hxAnimation for completions
    int x = 0;
    int y = 0;
    int button = 0;
    int clicks = 0;
};

class ThxFunctorBase {
public:
    // Owners delete functors through this base (animations delete their completion).
    virtual ~ThxFunctorBase() = default;
    virtual void Call(hxCallbackArgs* args) = 0;
};

template <class T>
class ThxFunctor : public ThxFunctorBase {
public:
    using Method = void (T::*)(hxCallbackArgs*);
    ThxFunctor(T* object, Method method) : m_object(object), m_method(method) {}
    void Call(hxCallbackArgs* args) override { (m_object->*m_method)(args); }

private:
    T* m_object; // not owned
    Method m_method;
};

class hxRegisterCallback {
public:
    using Map = std::map<std::string, ThxFunctorBase*>;

    // The first registration of a name wins; a later one is ignored and not stored.
    static void RegisterCallback(const std::string& name, ThxFunctorBase* functor);
    // Forgets the name; the functor is not deleted.
    static void UnregisterCallback(const std::string& name);
    // Calls the functor of the name; nothing for an empty or unknown name. The handler
    // may unregister (and delete) itself while it runs.
    static void Run(const std::string& name, hxCallbackArgs* args);
    static bool IsRegistered(const std::string& name);
    static Map& GetCallbackMap();
};
