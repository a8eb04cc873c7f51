#include "StockWidgetKit.h"

#include "app/Dialog.h"
#include "app/DialogButton.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using gvtest::FixedFont;

class DialogApp : public gvtest::WidgetApp {
public:
    DialogApp()
    {
        width = 800;
        height = 600;
        widgetManager->Resize(Fw::Rect(0, 0, 800, 600), Fw::Rect(0, 0, 800, 600));
    }
    ~DialogApp() override
    {
        while (!dialogMap.empty())
            KillDialogWithId(dialogMap.begin()->first);
        ProcessDeferredDeletes();
    }
    void OnModalOpen() override { ++modalOpens; }
    void OnModalClose() override { ++modalCloses; }
    // Lets a test act from inside a waiting loop.
    bool RunLoopStep(bool* updated) override
    {
        ++loopSteps;
        if (duringStep)
            duringStep(loopSteps);
        return loopSteps < 1000;
    }
    void Click(Fw::Widget* w)
    {
        const int cx = int(w->x) + w->width / 2, cy = int(w->y) + w->height / 2;
        widgetManager->MouseMove(cx, cy);
        widgetManager->MouseDown(cx, cy, 1);
        widgetManager->MouseUp(cx, cy, 1);
    }
    int modalOpens = 0;
    int modalCloses = 0;
    int loopSteps = 0;
    std::function<void(int)> duringStep;
};

TEST(Dialog, ShownWithoutASizeIsPlacedAndItsButtonsComeBackAsTheApplicationsOwn)
{
    DialogApp app;
    Fw::Dialog* d = app.ShowDialog(5, true, "Header", "Some lines of text", "Footer", 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(app.GetDialog(5), d);
    EXPECT_EQ(d->width, 400);
    EXPECT_EQ(int(d->x), 200);
    EXPECT_EQ(int(d->y), 120);
    EXPECT_EQ(d->height, d->GetPreferredHeight(400));
    EXPECT_EQ(app.modalOpens, 1);
    ASSERT_NE(d->yesButton, nullptr);
    EXPECT_EQ(d->yesButton->label, "YES");
    EXPECT_EQ(d->noButton->label, "NO");
    EXPECT_TRUE(app.widgetManager->HasWidget(d->yesButton)) << "buttons sit beside the dialog";
    // Buttons along the bottom: (400 - 48 - 8) / 2 = 172 wide.
    EXPECT_EQ(int(d->yesButton->x), 224);
    EXPECT_EQ(int(d->noButton->x), 224 + 8 + 172);
    EXPECT_EQ(d->yesButton->width, 172);
    EXPECT_EQ(int(d->yesButton->y), 120 + d->height - 24 - 24);
    EXPECT_EQ(d->yesButton->GetColor(0), Fw::Color(0, 0, 0)) << "labels black from the dialog's table";

    app.widgetManager->MouseMove(int(d->yesButton->x) + 5, int(d->yesButton->y) + 5);
    app.widgetManager->MouseDown(int(d->yesButton->x) + 5, int(d->yesButton->y) + 5, 1);
    EXPECT_EQ(app.pressedIds, std::vector<int>{2005});
    EXPECT_TRUE(app.depressedIds.empty());
    EXPECT_EQ(d->result, Fw::Dialog::kNoResult);
    app.widgetManager->MouseUp(int(d->yesButton->x) + 5, int(d->yesButton->y) + 5, 1);
    EXPECT_EQ(app.depressedIds, std::vector<int>{2005});
    EXPECT_EQ(d->result, 1000);
    app.Click(d->noButton);
    EXPECT_EQ(app.depressedIds, (std::vector<int>{2005, 3005}));
}

TEST(Dialog, ModesGiveTheirButtonsAndModeThreeUsesTheFooterAsLabel)
{
    DialogApp app;
    FixedFont font;
    struct Case {
        int mode;
        const char* yes;
        const char* no;
    };
    for (const Case& c : {Case{1, "YES", "NO"}, Case{2, "OK", "CANCEL"}, Case{3, "Close", nullptr}, Case{0, nullptr, nullptr}}) {
        Fw::Dialog d(1, false, "H", "L", "Close", c.mode);
        EXPECT_EQ(d.yesButton != nullptr, c.yes != nullptr) << c.mode;
        if (d.yesButton && c.yes) {
            EXPECT_EQ(d.yesButton->label, c.yes);
        }
        EXPECT_EQ(d.noButton != nullptr, c.no != nullptr) << c.mode;
        if (d.noButton && c.no) {
            EXPECT_EQ(d.noButton->label, c.no);
        }
    }
    // Height with 20-pixel fonts: insets 48, header 20, footer line 28 (not in mode 3),
    // buttons 24 + 16.
    Fw::Dialog withFooter(1, false, "H", "", "Close", 1);
    Fw::Dialog buttonFooter(2, false, "H", "", "Close", 3);
    for (Fw::Dialog* d : {&withFooter, &buttonFooter}) {
        d->SetHeaderFont(&font);
        d->SetLinesFont(&font);
    }
    EXPECT_EQ(withFooter.GetPreferredHeight(400), 48 + 20 + 28 + 40);
    EXPECT_EQ(buttonFooter.GetPreferredHeight(400), 48 + 20 + 40);
    Fw::Dialog bare(3, false, "", "", "", 3);
    bare.SetHeaderFont(&font);
    bare.SetLinesFont(&font);
    EXPECT_EQ(bare.GetPreferredHeight(400), 48 + 32) << "nothing above the buttons";
}

TEST(Dialog, ModalDialogTakesTheFocusAndGivesItBack)
{
    DialogApp app;
    std::vector<std::string> log;
    gvtest::RecWidget field("F", &log, 10, 10, 50, 20);
    field.wantsFocus = true;
    app.widgetManager->AddChild(&field);
    app.widgetManager->SetFocus(&field);
    ASSERT_EQ(app.widgetManager->focusWidget, &field);
    app.ShowDialog(1, true, "H", "L", "", 2);
    EXPECT_NE(app.widgetManager->focusWidget, &field);
    EXPECT_TRUE(app.KillDialogWithId(1));
    EXPECT_EQ(app.modalCloses, 1);
    EXPECT_EQ(app.widgetManager->focusWidget, &field);
    EXPECT_FALSE(app.KillDialogWithId(1)) << "no dialog under that id any more";
    app.ProcessDeferredDeletes();
    app.widgetManager->RemoveChild(&field);
}

TEST(Dialog, ShowingUnderAUsedIdReplacesAndAGivenSizeIsKept)
{
    DialogApp app;
    app.ShowDialog(2, false, "one", "", "", 1);
    auto* d = new Fw::Dialog(2, false, "two", "", "", 0);
    d->ResizeWithButtons(10, 20, 300, 150);
    app.AddDialog(d);
    EXPECT_EQ(app.GetDialogCount(), 1);
    EXPECT_EQ(app.GetDialog(2), d);
    EXPECT_EQ(d->GetRect(), Fw::Rect(10, 20, 300, 150));
}

TEST(Dialog, AddingTheShownDialogAgainKeepsIt)
{
    struct Flagged : Fw::Dialog {
        Flagged(bool* flag) : Fw::Dialog(7, true, "H", "L", "", 1), deleted(flag) {}
        ~Flagged() override { *deleted = true; }
        bool* deleted;
    };
    DialogApp app;
    bool deleted = false;
    auto* d = new Flagged(&deleted);
    app.AddDialog(d);
    app.AddDialog(d);
    app.ProcessDeferredDeletes();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(app.GetDialog(7), d);
    EXPECT_EQ(app.GetDialogCount(), 1);
    EXPECT_TRUE(app.widgetManager->HasWidget(d));
    EXPECT_EQ(app.modalOpens - app.modalCloses, 1) << "one modal layer";
    app.KillDialog(d);
    app.ProcessDeferredDeletes();
    EXPECT_TRUE(deleted);
}

TEST(Dialog, DraggingStopsEightPixelsPastTheEdgesAndTheButtonsFollow)
{
    DialogApp app;
    Fw::Dialog* d = app.ShowDialog(3, false, "H", "L", "", 1);
    const float buttonOffset = d->yesButton->x - d->x;
    auto& mgr = *app.widgetManager;
    mgr.MouseMove(int(d->x) + 30, int(d->y) + 30);
    mgr.MouseDown(int(d->x) + 30, int(d->y) + 30, 1);
    EXPECT_TRUE(d->dragging);
    mgr.MouseMove(-500, 20);
    EXPECT_EQ(int(d->x), -8);
    EXPECT_EQ(int(d->y), -8);
    mgr.MouseMove(5000, 5000);
    EXPECT_EQ(int(d->x), 800 - d->width + 8);
    EXPECT_EQ(int(d->y), 600 - d->height + 8);
    EXPECT_EQ(d->yesButton->x - d->x, buttonOffset);
    mgr.MouseUp(5000, 5000, 1);
    EXPECT_FALSE(d->dragging);
}

TEST(Dialog, WaitForResultRunsTheLoopUntilAClick)
{
    DialogApp app;
    Fw::Dialog* d = app.ShowDialog(4, true, "Quit?", "Really?", "", 1);
    app.duringStep = [&](int step) {
        if (step == 3)
            app.Click(d->noButton);
    };
    EXPECT_EQ(d->WaitForResult(true), 1001);
    EXPECT_EQ(app.loopSteps, 3);
    EXPECT_EQ(app.GetDialog(4), nullptr);
    EXPECT_EQ(app.GetDialogCount(), 0);
}

TEST(Dialog, WaitForResultEndsWhenTheDialogIsKilledMeanwhile)
{
    DialogApp app;
    Fw::Dialog* d = app.ShowDialog(6, false, "H", "L", "", 2);
    app.duringStep = [&](int step) {
        if (step == 2)
            app.RemoveDialog(6, true, false);
    };
    EXPECT_EQ(d->WaitForResult(false), Fw::Dialog::kNoResult);
    EXPECT_EQ(app.loopSteps, 2);
    delete d;
}

} // namespace

TEST(Dialog, DialogsStillShownAtExitAreDeletedWithTheApplication)
{
    struct Flagged : Fw::Dialog {
        Flagged(int id, bool modal, int* count) : Fw::Dialog(id, modal, "H", "L", "", 1), deletions(count) {}
        ~Flagged() override { ++*deletions; }
        int* deletions;
    };
    int deletions = 0;
    {
        gvtest::WidgetApp app; // no clean-up of its own
        app.AddDialog(new Flagged(1, true, &deletions));
        app.AddDialog(new Flagged(2, false, &deletions));
        auto* twice = new Flagged(3, false, &deletions);
        app.AddDialogWithId(3, twice);
        app.AddDialogWithId(4, twice);
        ASSERT_EQ(app.GetDialogCount(), 4);
    }
    EXPECT_EQ(deletions, 3);
}
