#pragma once
// Named callbacks: layouts name their handlers by text ("OnClickCallback"), game objects
// register functors under those names. The same functors serve as one-shot continuations
// (an animation's completion). The registry never owns a functor; see the ownership table
// in docs/architecture.md for who deletes which functor.
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // The code the functor runs, for naming it in descriptions; null when it has no single
    // address (a function object).
    virtual const void* CalledCode() const { return nullptr; }
};

// The code a pointer to a member function runs on the object: its address, or the object's
// virtual table entry for a virtual one (the Itanium C++ ABI's layout).
template <class T, class Method>
const void* CodeOfMethod(const T* object, Method method)
{
    struct Layout {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } pmf;
    static_assert(sizeof(Method) == sizeof(Layout));
    std::memcpy(&pmf, &method, sizeof pmf);
#if defined(__arm__) || defined(__aarch64__)
    const bool isVirtual = (pmf.adjustment & 1) != 0;
    const ptrdiff_t adjustment = pmf.adjustment >> 1;
    const uintptr_t slot = pmf.pointer;
#else
    const bool isVirtual = (pmf.pointer & 1) != 0;
    const ptrdiff_t adjustment = pmf.adjustment;
    const uintptr_t slot = pmf.pointer - 1;
#endif
    if (!isVirtual)
        return reinterpret_cast<const void*>(pmf.pointer);
    if (!object)
        return nullptr;
    const char* table = *reinterpret_cast<const char* const*>(reinterpret_cast<const char*>(object) + adjustment);
    return *reinterpret_cast<const void* const*>(table + slot);
}

template <class T>
class ThxFunctor : public ThxFunctorBase {
public:
    using Method = void (T::*)(hxCallbackArgs*);
    ThxFunctor(T* object, Method method) : m_object(object), m_method(method) {}
    void Call(hxCallbackArgs* args) override { (m_object->*m_method)(args); }
    const void* CalledCode() const override { return CodeOfMethod(m_object, m_method); }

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
