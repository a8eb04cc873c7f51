/*
 * Registers functors by name with a static callback registry and reads from a recording handler
 * which of them ran. The registry outlives each test while most functors here are locals of a test
 * body, so the fixture takes their names out again afterwards. Between the end of a body and that
 * cleanup a name may still point at a destroyed functor, so nothing may run it then.
 */
#include <gtest/gtest.h>

#include "studio/hxCallbacks.h"

#include <string>
#include <vector>

namespace {

struct Handler {
    std::vector<std::string> calls;
    std::string tag;
    std::string unregisterName;
    void OnEvent(hxCallbackArgs* args)
    {
        // The call is recorded before the handler unregisters itself, so a run that removes its
        // own name still counts. Tag "one" with x = 5 gives "one:5".
        calls.push_back(tag + ":" + std::to_string(args->x));
        if (!unregisterName.empty())
            hxRegisterCallback::UnregisterCallback(unregisterName);
    }
};

class Callbacks : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const char* n : {"A", "Self", ""})
            hxRegisterCallback::UnregisterCallback(n);
    }
};

TEST_F(Callbacks, FirstRegistrationWinsAndUnregisterForgets)
{
    Handler h1{{}, "one", ""}, h2{{}, "two", ""};
    ThxFunctor<Handler> f1(&h1, &Handler::OnEvent), f2(&h2, &Handler::OnEvent);
    hxRegisterCallback::RegisterCallback("A", &f1);
    hxRegisterCallback::RegisterCallback("A", &f2);
    hxCallbackArgs args;
    args.x = 5;
    hxRegisterCallback::Run("A", &args);
    EXPECT_EQ(h1.calls, std::vector<std::string>{"one:5"});
    EXPECT_TRUE(h2.calls.empty());

    hxRegisterCallback::UnregisterCallback("A");
    hxRegisterCallback::Run("A", &args);
    EXPECT_EQ(h1.calls.size(), 1u);
    // The name is free again, so the functor refused above is accepted now.
    hxRegisterCallback::RegisterCallback("A", &f2);
    hxRegisterCallback::Run("A", &args);
    EXPECT_EQ(h2.calls, std::vector<std::string>{"two:5"});
    // Names compare with letter case.
    hxRegisterCallback::Run("a", &args);
    EXPECT_EQ(h2.calls.size(), 1u);
}

TEST_F(Callbacks, EmptyNameIsNeverLookedUp)
{
    Handler h{{}, "empty", ""};
    ThxFunctor<Handler> f(&h, &Handler::OnEvent);
    // Even a functor stored under "" is not run.
    hxRegisterCallback::RegisterCallback("", &f);
    // OnEvent reads args->x, so passing null also proves that the handler is not reached.
    hxRegisterCallback::Run("", nullptr);
    EXPECT_TRUE(h.calls.empty());
    hxRegisterCallback::Run("Unknown", nullptr);
}

TEST_F(Callbacks, HandlerMayUnregisterItselfWhileRunning)
{
    Handler h{{}, "self", "Self"};
    auto* f = new ThxFunctor<Handler>(&h, &Handler::OnEvent);
    hxRegisterCallback::RegisterCallback("Self", f);
    hxCallbackArgs args;
    hxRegisterCallback::Run("Self", &args);
    hxRegisterCallback::Run("Self", &args);
    EXPECT_EQ(h.calls.size(), 1u);
    EXPECT_FALSE(hxRegisterCallback::IsRegistered("Self"));
    // The registry never owned it; deleting through the base is sound.
    ThxFunctorBase* base = f;
    delete base;
}

} // namespace
