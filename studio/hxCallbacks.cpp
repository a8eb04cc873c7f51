/*
 * Looks up functors by name in one process-wide map and calls them, so the code that raises an
 * event needs only the handler's name.
 */
#include "studio/hxCallbacks.h"

hxRegisterCallback::Map& hxRegisterCallback::GetCallbackMap()
{
    // Built on first use, so code running during static initialisation can already register here.
    static Map map;
    return map;
}

void hxRegisterCallback::RegisterCallback(const std::string& name, ThxFunctorBase* functor)
{
    GetCallbackMap().emplace(name, functor);
}

void hxRegisterCallback::UnregisterCallback(const std::string& name)
{
    GetCallbackMap().erase(name);
}

bool hxRegisterCallback::IsRegistered(const std::string& name)
{
    return !name.empty() && GetCallbackMap().count(name) != 0;
}

void hxRegisterCallback::Run(const std::string& name, hxCallbackArgs* args)
{
    if (name.empty())
        return;
    Map& map = GetCallbackMap();
    auto it = map.find(name);
    if (it == map.end() || !it->second)
        return;
    // Taken out before the call: the handler may erase its own entry.
    ThxFunctorBase* functor = it->second;
    // Stands in for null args, so a handler can read its fields unchecked.
    hxCallbackArgs empty;
    functor->Call(args ? args : &empty);
}
