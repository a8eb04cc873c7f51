/*
 * Checks how an external editor library is located, loaded and joined to the message bus. The
 * first two tests call the bridge directly with a counting bus function, and the last goes through
 * the manager, which keeps the editor's handler in editorCallback. The library setting is shared
 * by the whole process, so the fixture empties it after its test.
 */
#include "studio/hxEditorBridge.h"

#include "studio/hxMessage.h"
#include "tests/studio/StudioTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Counts calls into Bus. It is shared by the whole file, so a test that checks it sets it to zero
// first.
int gRequests = 0;
int Bus(const hxMessage*, int, const char*)
{
    ++gRequests;
    return 0;
}

TEST(EditorBridge, LoadsOnlyFromExplicitPaths)
{
    // An empty setting falls back to editor.so in the program folder, a relative one is joined to
    // that folder, and an absolute one stays as it is.
    EXPECT_EQ(hxEditorBridge::LibraryPath("", "/opt/game"), "/opt/game/editor.so");
    EXPECT_EQ(hxEditorBridge::LibraryPath("tools/ed.so", "/opt/game"), "/opt/game/tools/ed.so");
    EXPECT_EQ(hxEditorBridge::LibraryPath("/usr/lib/ed.so", "/opt/game"), "/usr/lib/ed.so");

    hxEditorBridge::BusFn slot = nullptr;
    std::string error;
    // A bare name would be searched for by the loader: refused.
    EXPECT_FALSE(hxEditorBridge::Start("libm.so.6", nullptr, &Bus, &slot, &error));
    EXPECT_NE(error.find("not absolute"), std::string::npos);
    EXPECT_FALSE(hxEditorBridge::Start("/nonexistent/editor.so", nullptr, &Bus, &slot, &error));
    EXPECT_NE(error.find("not available"), std::string::npos);
    EXPECT_FALSE(hxEditorBridge::Start(GV_TEST_NOEDITOR, nullptr, &Bus, &slot, &error));
    EXPECT_NE(error.find("StartEditor"), std::string::npos);
    // None of the refused starts may leave a handler behind.
    EXPECT_EQ(slot, nullptr);
}

TEST(EditorBridge, StartHandsOverTheBusAndGetsTheHandler)
{
    hxEditorBridge::BusFn slot = nullptr;
    std::string error;
    gRequests = 0;
    ASSERT_TRUE(hxEditorBridge::Start(GV_TEST_EDITOR, nullptr, &Bus, &slot, &error)) << error;
    EXPECT_EQ(gRequests, 1);
    ASSERT_NE(slot, nullptr);
    // The handler that the library put into the slot answers 7 to message 99 and 0 to message 5.
    EXPECT_EQ(slot(hxMessageWriter(99).Get(), 0, nullptr), 7);
    EXPECT_EQ(slot(hxMessageWriter(5).Get(), 0, nullptr), 0);
}

class EditorStart : public studiotest::StudioTest {
protected:
    void TearDown() override
    {
        hxEditorBridge::SetLibrarySetting("");
        StudioTest::TearDown();
    }
};

TEST_F(EditorStart, ManagerJoinsTheEditorToTheBus)
{
    // No editor library in the program folder: the game goes on without one.
    EXPECT_FALSE(Mgr().StartExternalEditor());
    EXPECT_EQ(Mgr().editorCallback, nullptr);

    hxEditorBridge::SetLibrarySetting(GV_TEST_EDITOR);
    ASSERT_TRUE(Mgr().StartExternalEditor());
    ASSERT_NE(Mgr().editorCallback, nullptr);
    // The editor's answer ends the delivery.
    EXPECT_EQ(Mgr().SendMessage(hxMessageWriter(99).Get(), kBusAll, nullptr), 7);
}

} // namespace
