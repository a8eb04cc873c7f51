// Every window the HUD and the pause menu open, over every state of the close-ups, from the
// street before the lodge's kept save and by the player's own clicks: each control of the
// window is what a click at its centre reaches and shows on the picture, a click on the
// window's own ground reaches nothing under it, each way out leaves it, and the game runs
// again after it. A failing row names the window, the close-up and the widget on top. And the
// credits, from each of their three ways in, roll with the game clock the way in gives.
#include "app/Screenshot.h"
#include "game/ui/ZoomScreenFrame.h"
#include "game/ui/HintWindow.h"
#include "game/ui/TutorialWindow.h"
#include "game/ui/Dialogs.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "scenes/castle/Screen_31.h"
#include "studio/hxGameClock.h"
#include "studio/hxTextLabel.h"
#include "tests/playthrough/HoldingWindowCheck.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <unistd.h>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace gvtest {
namespace {

enum class CloseUp { None, MainFrame, MiniFirst, MiniSecond, GuideFrame, Tutorial };

struct CloseUpCase {
    const char* name;
    CloseUp kind;
    const char* id; // the case's name
};

constexpr CloseUpCase kCloseUps[] = {
    {"no close-up", CloseUp::None, "None"},
    {"the main frame (the drain)", CloseUp::MainFrame, "MainFrame"},
    {"the mini frame driving layer 10", CloseUp::MiniFirst, "MiniFrameLayer10"},
    {"the mini frame driving layer 11 (the church door)", CloseUp::MiniSecond, "MiniFrameLayer11"},
    {"the guide's picture frame", CloseUp::GuideFrame, "GuideFrame"},
    {"the tutorial's window", CloseUp::Tutorial, "Tutorial"},
};

class WindowsOverCloseups;

// A point of a window's own ground (layout coordinates) and the widget of the window a click
// there must reach: nothing under the window answers.
struct Ground {
    std::string widget;
    int x = 0, y = 0;
};

// One window: the clicks that open it (over the close-up), the controls a click must reach
// and that show, pictures that must show, its ground, and the clicks that leave it back to
// the game. A name ending in "*" is the first shown widget that begins so (a page's own).
struct WindowCase {
    const char* name;
    std::function<bool(WindowsOverCloseups&)> open;
    std::vector<std::string> controls;
    std::vector<std::string> pictures;
    Ground ground;
    std::function<bool(WindowsOverCloseups&)> leave;
    bool pauses = false;
};

class WindowsOverCloseups : public SceneTest {
public:
    using SceneTest::app;
    using SceneTest::ClickAtLayout;
    using SceneTest::Prop;
    using SceneTest::Seconds;
    using SceneTest::Visible;
    std::string row; // "window over close-up", for the failures
    int drawnWidth = 0;

    std::string Resolve(const std::string& name) const
    {
        if (name.empty() || name.back() != '*')
            return name;
        const std::string prefix = name.substr(0, name.size() - 1);
        for (const auto& [key, w] : hxManager::Get()->GetWidgets())
            if (key.rfind(prefix, 0) == 0 && Shown(key))
                return key;
        return name;
    }

    std::string TopAtLayout(int x, int y) const
    {
        hxManager* m = hxManager::Get();
        Fw::Widget* hit = app->widgetManager->GetWidgetAt(x + (m ? m->GetScreenMarginX() : 0), y, nullptr, nullptr);
        return hit ? hit->GetName() : std::string("nothing");
    }

    // The screen box of a shown widget; false when it is missing or hidden.
    bool BoxOf(const std::string& name, int& x, int& y, int& w, int& h) const
    {
        hxWidget* widget = Widget(name);
        Fw::Widget* fw = widget ? widget->GetFwWidget() : nullptr;
        if (!fw)
            return false;
        float ax = 0, ay = 0;
        for (Fw::WidgetContainer* c = fw; c && c != app->widgetManager; c = c->parent) {
            if (auto* asWidget = dynamic_cast<Fw::Widget*>(c); asWidget && !asWidget->visible)
                return false;
            ax += c->x;
            ay += c->y;
        }
        x = int(ax), y = int(ay), w = fw->width, h = fw->height;
        return true;
    }
    bool Shown(const std::string& name) const
    {
        int x = 0, y = 0, w = 0, h = 0;
        return BoxOf(name, x, y, w, h);
    }

    std::vector<uint32_t> Draw()
    {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        app->widgetManager->InvalidateAll(); // a draw skips what has not changed
        app->DrawFrame();
        EXPECT_TRUE(Fw::ReadFramePixels(*app, pixels, width, height)) << row << ": no frame was drawn";
        drawnWidth = width;
        return pixels;
    }

    // The pixels of a box (clipped to the frame) that differ between two frames of Draw;
    // `total` gets the box's pixels.
    long Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x, int y, int w, int h,
                 long& total) const
    {
        long changed = 0;
        total = 0;
        const int height = drawnWidth > 0 ? int(std::min(a.size(), b.size())) / drawnWidth : 0;
        for (int py = std::max(0, y); py < std::min(height, y + h); ++py)
            for (int px = std::max(0, x); px < std::min(drawnWidth, x + w); ++px) {
                const size_t i = size_t(py) * size_t(drawnWidth) + size_t(px);
                ++total;
                changed += (a[i] & 0xFFFFFFu) != (b[i] & 0xFFFFFFu);
            }
        return changed;
    }

    // The widget shows: drawn without it, its box changes in more than 1 / `part` of its
    // pixels (a backdrop has the window's controls on it; a line of text covers a part of its
    // box only, at least 0.3 %).
    void ExpectShown(const std::string& name, const std::string& top, int part = 2)
    {
        int x = 0, y = 0, w = 0, h = 0;
        if (!BoxOf(name, x, y, w, h)) {
            ADD_FAILURE() << row << ": \"" << name << "\" is not on screen";
            return;
        }
        const std::vector<uint32_t> with = Draw();
        Fw::Widget* fw = Widget(name)->GetFwWidget();
        fw->visible = false;
        const std::vector<uint32_t> without = Draw();
        fw->visible = true;
        long total = 0;
        const long changed = Changed(with, without, x, y, w, h, total);
        const bool text = std::string(Widget(name)->GetClassName()) == "TextLabel";
        EXPECT_GT(text ? changed * 1000 : changed * part, text ? total * 3 : total) << row << ": \"" << name << "\" hardly shows (" << changed
                                                    << " of " << total << " pixels of its box are its own); on top there: "
                                                    << top;
    }

    // The control is what a click at its centre reaches, and it shows.
    void ExpectReachedAndShown(const std::string& control)
    {
        int x = 0, y = 0, w = 0, h = 0;
        if (!BoxOf(control, x, y, w, h)) {
            ADD_FAILURE() << row << ": its control \"" << control << "\" is not on screen";
            return;
        }
        Fw::Widget* hit = app->widgetManager->GetWidgetAt(x + w / 2, y + h / 2, nullptr, nullptr);
        const std::string top = hit ? hit->GetName() : std::string("nothing");
        EXPECT_EQ(top, control) << row << ": a click at the centre of \"" << control << "\" reaches \"" << top << "\"";
        ExpectShown(control, top);
    }

    bool Paused() const { return hxGameClock::IsPaused(); }

    // The OK box on the picture, its button reached by a click, and read: OK takes it away.
    void ReadTheOkBox()
    {
        ExpectShown("OK_back", "");
        ExpectShown("OK_Text", "");
        ExpectReachedAndShown("OK_button");
        ASSERT_TRUE(ClickOn("OK_button")) << row;
        Seconds(0.5);
        EXPECT_FALSE(Shown("OK_button")) << row << ": OK left the box up";
    }

    // The game runs: its clock is not held and game time moves on.
    void ExpectRunning()
    {
        const double before = GetGameTime();
        Seconds(0.3);
        EXPECT_FALSE(Paused()) << row << ": the game stands still after the window";
        EXPECT_GT(GetGameTime(), before + 0.1) << row << ": the game time does not move after the window";
    }

    bool ClickOn(const std::string& name)
    {
        const std::string widget = Resolve(name);
        if (!Shown(widget)) {
            ADD_FAILURE() << row << ": no \"" << widget << "\" on screen to click";
            return false;
        }
        int x = 0, y = 0, w = 0, h = 0;
        BoxOf(widget, x, y, w, h);
        Fw::Widget* hit = app->widgetManager->GetWidgetAt(x + w / 2, y + h / 2, nullptr, nullptr);
        if (!hit || hit != Widget(widget)->GetFwWidget()) {
            ADD_FAILURE() << row << ": a click on \"" << widget << "\" reaches \"" << (hit ? hit->GetName() : "nothing")
                          << "\"";
            return false;
        }
        return Click(widget);
    }

    // The street before the lodge from its kept save, at rest.
    void Street()
    {
        NewGame();
        std::filesystem::create_directories(std::filesystem::path(SavePath()).parent_path());
        WriteFile(SavePath(), ReadFile(std::filesystem::path(GV_SAVES_DIR) / "lodge_chapter.xml"));
        ASSERT_TRUE(LoadGame());
        ASSERT_EQ(app->State(), STATE_SCREEN_15);
        Seconds(2.5);
    }

    bool OpenGuidePicture()
    {
        if (!ClickOn("GAMEMENU_L_GUIDE_button"))
            return false;
        Seconds(0.5);
        if (!ClickOn("guide_contents"))
            return false;
        Seconds(0.3);
        if (!ClickOn("guide_chapter_0"))
            return false;
        Seconds(0.3);
        if (!ClickOn("guide_zoom1"))
            return false;
        Seconds(1);
        return true;
    }

    // The close-up opened as the player opens it; its frame ("" with none).
    std::string OpenCloseUp(CloseUp kind)
    {
        switch (kind) {
        case CloseUp::None:
            return "";
        case CloseUp::MainFrame:
            if (!ClickOn("Target_zoom_1"))
                return "";
            Seconds(1);
            return "global_zoom_frame2";
        case CloseUp::MiniFirst:
            // As a puzzle's entry sets them: the mini frame drives layer 10, the main one 11,
            // and the close-up's content lies on the mini frame's layer.
            app->ZoomFrame()->SetLayer(11);
            app->MiniZoomFrame()->SetLayer(10);
            SetLayoutProperty(hxManager::Get()->GetLayout("screen\\screen_15\\zoom_2\\layout.xml"), "Layer", "10");
            [[fallthrough]];
        case CloseUp::MiniSecond:
            if (!ClickOn("Target_zoom_2"))
                return "";
            Seconds(1);
            return "global_minizoom_frame";
        case CloseUp::GuideFrame:
            return OpenGuidePicture() ? "GUIDE_ZOOM_FRAME" : "";
        case CloseUp::Tutorial:
            // A step of the tutorial, its arrow on the drain.
            app->TutorialWindow().SetEnabled(true);
            app->TutorialWindow().Show("The drain", "Target_zoom_1", false, nullptr);
            Seconds(1.5);
            return "tut_frame";
        }
        return "";
    }
};

bool OpenPauseMenu(WindowsOverCloseups& t)
{
    if (!t.ClickOn("GAMEMENU_L_MENU_button"))
        return false;
    t.Seconds(0.6);
    return true;
}

bool OpenOptions(WindowsOverCloseups& t)
{
    if (!OpenPauseMenu(t) || !t.ClickOn("FASTMENU_options"))
        return false;
    t.Seconds(0.5);
    return true;
}

bool ClickAndWait(WindowsOverCloseups& t, const std::string& widget, double seconds)
{
    if (!t.ClickOn(widget))
        return false;
    t.Seconds(seconds);
    return true;
}

// The lens carried from the HUD and let go where it reveals nothing: the message window says so.
bool LensOnNothing(WindowsOverCloseups& t, CloseUp kind)
{
    if (!ClickAndWait(t, "GAMEMENU_L_SS_button", 0.2))
        return false;
    // A point of the close-up's own picture, or of the street.
    const std::pair<int, int> nothing = kind == CloseUp::MainFrame ? std::pair{260, 150}
                                        : kind == CloseUp::None || kind == CloseUp::Tutorial ? std::pair{512, 40}
                                                                   : std::pair{340, 160};
    t.ClickAtLayout(nothing);
    t.Seconds(0.5);
    return t.Shown("hint_text") && !t.Prop("hint_text", "Text").empty();
}

bool OpenBox(WindowsOverCloseups& t, bool question)
{
    if (question)
        t.app->YesNoBox().Show(2, "", nullptr, nullptr); // the tutorial's question
    else
        t.app->OkBox().Show("No sound device has been detected. The game will continue without audio.", nullptr);
    t.Seconds(0.6);
    return true;
}

bool OpenFoundWindow(WindowsOverCloseups& t)
{
    t.app->FoundWindow().Show({{"inventory_scraper", "Scraper"}}, nullptr);
    t.Seconds(0.6);
    return true;
}

std::vector<WindowCase> Windows(CloseUp kind)
{
    std::vector<WindowCase> rows;
    rows.push_back({"the message box", [](WindowsOverCloseups& t) { return OpenBox(t, false); },
                    {"OK_button"},
                    {"OK_back"},
                    {"OK_back", 330, 290},
                    [](WindowsOverCloseups& t) { return ClickAndWait(t, "OK_button", 0.5) && !t.Shown("OK_button"); }});
    rows.push_back({"the question box", [](WindowsOverCloseups& t) { return OpenBox(t, true); },
                    {"YN_Yes", "YN_No"},
                    {"YN_Back1"},
                    {"YN_Back1", 330, 260},
                    [](WindowsOverCloseups& t) { return ClickAndWait(t, "YN_No", 0.5) && !t.Shown("YN_No"); }});
    rows.push_back({"the found window", OpenFoundWindow,
                    {"sof_ok"},
                    {"sof_back"},
                    {"sof_back", 330, 210},
                    [](WindowsOverCloseups& t) { return ClickAndWait(t, "sof_ok", 0.5) && !t.Shown("sof_ok"); }});
    rows.push_back({"the pause menu", OpenPauseMenu,
                    {"FASTMENU_resume", "FASTMENU_options", "FASTMENU_credits", "FASTMENU_exit"},
                    {"FASTMENU_back"},
                    {}, // beside the menu the rule keeps every click from the game
                    [](WindowsOverCloseups& t) {
                        return ClickAndWait(t, "FASTMENU_resume", 0.5) && !t.Shown("FASTMENU_back");
                    },
                    true});
    rows.push_back({"the options", OpenOptions,
                    {"options_ok", "options_credits", "options_difficulty", "options_music_slider", "options_sfx_slider",
                     "options_checkbox_muteall", "options_checkbox_fullscreen", "options_checkbox_customcursor"},
                    {"options_music_caption"},
                    {"options_back", 700, 470},
                    [](WindowsOverCloseups& t) {
                        return ClickAndWait(t, "options_ok", 0.5) && !t.Shown("options_ok") && !t.Shown("FASTMENU_back");
                    },
                    true});
    rows.push_back({"the options' credits",
                    [](WindowsOverCloseups& t) { return OpenOptions(t) && ClickAndWait(t, "options_credits", 0.5); },
                    {"credits_back_button"},
                    {"CREDITS_text"},
                    {"CREDITS_back", 60, 60},
                    [](WindowsOverCloseups& t) {
                        // Back to the options, the clock the credits ran still running; their OK
                        // into the game.
                        if (!ClickAndWait(t, "credits_back_button", 0.5))
                            return false;
                        EXPECT_FALSE(t.Paused()) << t.row << ": the clock stands again under the options";
                        return !t.Shown("credits_back_button") && ClickAndWait(t, "options_ok", 0.5) &&
                               !t.Shown("options_ok");
                    }});
    rows.push_back({"the options' difficulty chooser",
                    [](WindowsOverCloseups& t) { return OpenOptions(t) && ClickAndWait(t, "options_difficulty", 0.5); },
                    {"difficulty_checkbox_1", "difficulty_checkbox_2", "difficulty_checkbox_3", "difficulty_OK_button",
                     "difficulty_back_button"},
                    {"difficulty_text"},
                    {"difficulty_back", 700, 470},
                    [](WindowsOverCloseups& t) {
                        // Back leads to the options again, the clock standing; then OK into the game.
                        if (!ClickAndWait(t, "difficulty_back_button", 0.5))
                            return false;
                        EXPECT_TRUE(t.Paused()) << t.row << ": Back left the game standing";
                        return ClickAndWait(t, "options_difficulty", 0.5) &&
                               ClickAndWait(t, "difficulty_OK_button", 0.5) && !t.Shown("difficulty_OK_button") &&
                               !t.Shown("options_ok");
                    },
                    true});
    rows.push_back({"the pause menu's credits",
                    [](WindowsOverCloseups& t) { return OpenPauseMenu(t) && ClickAndWait(t, "FASTMENU_credits", 0.5); },
                    {"credits_back_button"},
                    {"CREDITS_text"},
                    {"CREDITS_back", 60, 60},
                    [](WindowsOverCloseups& t) {
                        return ClickAndWait(t, "credits_back_button", 0.5) && !t.Shown("credits_back_button");
                    }});
    rows.push_back({"the journal", [](WindowsOverCloseups& t) { return ClickAndWait(t, "GAMEMENU_L_book", 0.6); },
                    {"journal_close_*"},
                    {"journal_text_*"},
                    {"journal_back_*", 300, 400},
                    [](WindowsOverCloseups& t) {
                        return ClickAndWait(t, "journal_close_*", 0.8) && !t.app->InGameMenu().IsJournalOpen();
                    }});
    rows.push_back({"the map", [](WindowsOverCloseups& t) { return ClickAndWait(t, "GAMEMENU_R_MAP_button", 0.6); },
                    {"MAP_close"},
                    {"MAP_back"},
                    {"MAP_back", 130, 100},
                    [](WindowsOverCloseups& t) {
                        return ClickAndWait(t, "MAP_close", 0.5) && !t.app->InGameMenu().IsMapOpen();
                    }});
    // Over the guide's picture the guide is open already and the lens is away.
    if (kind == CloseUp::GuideFrame)
        return rows;
    rows.push_back({"the guide",
                    [](WindowsOverCloseups& t) { return ClickAndWait(t, "GAMEMENU_L_GUIDE_button", 0.6); },
                    {"guide_left", "guide_right", "guide_contents", "guide_close"},
                    {"guide_title_*"},
                    {"guide_back_*", 600, 560},
                    [](WindowsOverCloseups& t) {
                        return ClickAndWait(t, "guide_close", 0.5) && !t.app->InGameMenu().IsGuideOpen();
                    }});
    rows.push_back({"the guide's picture", [](WindowsOverCloseups& t) { return t.OpenGuidePicture(); },
                    {},
                    {"guide_picture_*", "GUIDE_ZOOM_FRAME"},
                    {"GUIDE_ZOOM_FRAMECLOSE", 220, 120},
                    [](WindowsOverCloseups& t) {
                        // A click beside the picture, on the frame's ring, closes it; then the
                        // guide's close.
                        t.ClickAtLayout({220, 120});
                        t.Seconds(1);
                        if (t.Visible("GUIDE_ZOOM_FRAME")) {
                            ADD_FAILURE() << t.row << ": a click beside the picture left it open";
                            return false;
                        }
                        return ClickAndWait(t, "guide_close", 0.5) && !t.app->InGameMenu().IsGuideOpen();
                    }});
    rows.push_back({"the message window", [kind](WindowsOverCloseups& t) { return LensOnNothing(t, kind); },
                    {},
                    {"hint_text"},
                    {},
                    [](WindowsOverCloseups& t) {
                        t.Seconds(11); // it goes by itself
                        return !t.Visible("hint_top") || !t.Visible("hint_text") || t.Prop("hint_text", "Text").empty();
                    }});
    return rows;
}

// One case a close-up: each row starts its own game, and a tour of them all is too long a case
// for the shards to share out evenly.
class WindowsOverEachCloseUp : public WindowsOverCloseups, public ::testing::WithParamInterface<size_t> {};

} // namespace

TEST_P(WindowsOverEachCloseUp, EveryWindowTakesItsOwnClicksOverTheCloseUpAndEveryWayOutLeavesIt)
{
    const CloseUpCase& closeUp = kCloseUps[GetParam()];
    for (const WindowCase& window : Windows(closeUp.kind)) {
        row = std::string(window.name) + " over " + closeUp.name;
        Street();
        const std::string frame = OpenCloseUp(closeUp.kind);
        if (closeUp.kind != CloseUp::None && (frame.empty() || !Visible(frame))) {
            ADD_FAILURE() << row << ": the close-up did not open";
            continue;
        }
        if (!window.open(*this)) {
            ADD_FAILURE() << row << ": the window did not open";
            continue;
        }
        for (const std::string& control : window.controls)
            ExpectReachedAndShown(Resolve(control));
        for (const std::string& picture : window.pictures)
            ExpectShown(Resolve(picture), "", 5);
        if (!window.ground.widget.empty()) {
            const std::string top = TopAtLayout(window.ground.x, window.ground.y);
            EXPECT_EQ(top, Resolve(window.ground.widget))
                << row << ": a click on the window's ground at (" << window.ground.x << "," << window.ground.y
                << ") reaches \"" << top << "\"";
        }
        // Beside a window that holds the game: the HUD's book, the scene at each side and the
        // bar's corner reach nothing outside it, and clicked they change nothing.
        if (!playthrough::TopHoldingLayout().empty()) {
            std::vector<std::pair<int, int>> beside = {{30, 300}, {1000, 300}, {1000, 740}};
            int bx = 0, by = 0, bw = 0, bh = 0;
            if (BoxOf("GAMEMENU_L_book", bx, by, bw, bh))
                beside.push_back({bx + bw / 2 - hxManager::Get()->GetScreenMarginX(), by + bh / 2});
            for (const auto& point : beside) {
                const int sx = point.first + hxManager::Get()->GetScreenMarginX();
                // A window over the whole screen has no beside (the credits' picture leaves them).
                if (playthrough::ReachesTopHoldingWindow(*app, sx, point.second))
                    continue;
                EXPECT_EQ(playthrough::CheckHoldingClick(*app, sx, point.second), "") << row;
                ClickAtLayout(point);
                Seconds(0.3);
            }
            EXPECT_FALSE(app->InGameMenu().IsJournalOpen()) << row << ": a click beside the window opened the journal";
            EXPECT_EQ(playthrough::CheckHoldingCover(*app), "") << row;
        }
        EXPECT_EQ(Paused(), window.pauses) << row << (window.pauses ? ": the game runs behind it" : ": the game stands");
        EXPECT_TRUE(window.leave(*this)) << row << ": its way out did not leave it";
        ExpectRunning();
        if (!frame.empty()) {
            EXPECT_TRUE(Visible(frame)) << row << ": the close-up under the window closed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCloseUp, WindowsOverEachCloseUp, ::testing::Range<size_t>(0, std::size(kCloseUps)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kCloseUps[info.param].id); });

// The credits roll wherever they open: from the main menu's options, and over the
// watchtower (scene 31) from the pause menu and from the pause menu's options. Each way in,
// by the player's clicks: the first line has moved on the picture between the frames 0.5 s
// and 6 s after they open, as far as from the main menu; the game clock runs behind them (they
// roll on game time); clicks beside them, in the bands beside the picture where the HUD's side
// buttons stand, reach nothing under them; and their Back returns to what the way in leaves,
// with its clock, which answers.
class CreditsRoll : public WindowsOverCloseups {
public:
    // The game time moves on and the clock is not held.
    void ExpectClockRuns(const std::string& when)
    {
        const double before = GetGameTime();
        Seconds(0.3);
        EXPECT_FALSE(Paused()) << row << ": the clock is held " << when;
        EXPECT_GT(GetGameTime(), before + 0.2) << row << ": the game time stands " << when;
    }

    // The pause menu opens from the HUD's button (the clock stands once it is up) and Resume
    // goes back into the running game.
    void ExpectGameAnswers()
    {
        ASSERT_TRUE(ClickAndWait(*this, "GAMEMENU_L_MENU_button", 0.6)) << row;
        EXPECT_TRUE(Shown("FASTMENU_resume")) << row << ": the HUD's menu button opened no pause menu";
        EXPECT_TRUE(Paused()) << row << ": the clock runs under the pause menu";
        ASSERT_TRUE(ClickAndWait(*this, "FASTMENU_resume", 0.5)) << row;
        ExpectClockRuns("back in the game");
    }

    // Points beside the picture, in layout coordinates: each band's middle, and the HUD's side
    // buttons where a scene shows them.
    std::vector<std::pair<int, int>> Beside() const
    {
        const int margin = hxManager::Get()->GetScreenMarginX();
        std::vector<std::pair<int, int>> points = {{-margin / 2, 300}, {1024 + margin / 2, 300}};
        for (const char* button : {"GAMEMENU_L_MENU_button", "GAMEMENU_L_book", "GAMEMENU_R_MAP_button"}) {
            int x = 0, y = 0, w = 0, h = 0;
            if (BoxOf(button, x, y, w, h))
                points.push_back({x + w / 2 - margin, y + h / 2});
        }
        return points;
    }
};

struct CreditsWay {
    const char* name;
    int state;                                   // where the way in starts
    std::function<bool(CreditsRoll&)> open;      // up to the click that opens the credits
    std::function<void(CreditsRoll&)> backUnder; // after their Back: what is up, its clock, that it answers
};

TEST_F(CreditsRoll, TheCreditsRollWhereverTheyOpenHoldingTheGameAndBackLeadsToWhatOpenedThem)
{
    NewGame();
    // The square seen before: no cut-scene on entry, the HUD up at once.
    Scene<TScreen_31>(STATE_SCREEN_31).m_bTrailer1Played = true;
    const CreditsWay ways[] = {
        {"the main menu's options", STATE_MAIN_MENU,
         [](CreditsRoll& t) { return ClickAndWait(t, "MENU_options", 0.5) && t.ClickOn("options_credits"); },
         [](CreditsRoll& t) {
             EXPECT_TRUE(t.Shown("options_ok")) << t.row << ": the options are not back";
             t.ExpectClockRuns("under the options");
             ASSERT_TRUE(ClickAndWait(t, "options_ok", 0.5) && !t.Shown("options_ok")) << t.row;
             ASSERT_TRUE(ClickAndWait(t, "MENU_options", 0.5) && t.Shown("options_ok")) << t.row << ": the menu does not answer";
             ASSERT_TRUE(ClickAndWait(t, "options_ok", 0.5)) << t.row;
         }},
        {"the pause menu", STATE_SCREEN_31,
         [](CreditsRoll& t) {
             return ClickAndWait(t, "GAMEMENU_L_MENU_button", 0.6) && t.ClickOn("FASTMENU_credits");
         },
         [](CreditsRoll& t) {
             EXPECT_FALSE(t.Shown("FASTMENU_resume")) << t.row << ": the pause menu is back";
             t.ExpectClockRuns("back in the game");
             t.ExpectGameAnswers();
         }},
        {"the pause menu's options", STATE_SCREEN_31,
         [](CreditsRoll& t) {
             if (!ClickAndWait(t, "GAMEMENU_L_MENU_button", 0.6) || !ClickAndWait(t, "FASTMENU_options", 0.5))
                 return false;
             // Under the options the game stands until their OK.
             t.Seconds(1);
             EXPECT_TRUE(t.Paused()) << t.row << ": the clock runs under the options";
             return t.ClickOn("options_credits");
         },
         [](CreditsRoll& t) {
             // The credits ran the clock again, and nothing stops it back under the options.
             EXPECT_TRUE(t.Shown("options_ok")) << t.row << ": the options are not back";
             t.ExpectClockRuns("under the options");
             ASSERT_TRUE(ClickAndWait(t, "options_ok", 0.5) && !t.Shown("options_ok")) << t.row;
             t.ExpectClockRuns("back in the game");
             t.ExpectGameAnswers();
         }},
    };
    double referenceTop = 0;
    for (const CreditsWay& way : ways) {
        row = std::string("the credits from ") + way.name;
        if (app->State() != way.state) {
            SwitchTo(way.state);
            Seconds(2);
            ASSERT_EQ(app->State(), way.state) << row;
            ASSERT_GT(hxManager::Get()->GetScreenMarginX(), 40) << "no bands beside the picture to click";
        }
        const int state = app->State();
        ASSERT_TRUE(way.open(*this)) << row << ": the way in did not open them";
        const double opened = GetClockTime();
        Seconds(0.5);
        ASSERT_TRUE(Shown("CREDITS_text")) << row << ": no credits";
        int x = 0, y = 0, w = 0, h = 0;
        BoxOf("CREDITS_text", x, y, w, h);
        const float firstTop = std::stof(Prop("CREDITS_text", "Top"));
        const std::vector<uint32_t> first = Draw();
        const double firstGameTime = GetGameTime();

        playthrough::InputSeen seen;
        playthrough::CheckHeldInput(*app, seen);
        for (const auto& point : Beside()) {
            const int sx = point.first + hxManager::Get()->GetScreenMarginX();
            EXPECT_FALSE(playthrough::ReachesTopHoldingWindow(*app, sx, point.second))
                << row << ": (" << point.first << "," << point.second << ") is no point beside them";
            EXPECT_EQ(playthrough::CheckHoldingClick(*app, sx, point.second), "") << row;
            ClickAtLayout(point);
            Seconds(0.2);
        }
        EXPECT_EQ(playthrough::CheckHeldInput(*app, seen), "") << row;
        EXPECT_EQ(app->State(), state) << row << ": a click beside them changed the state";
        EXPECT_FALSE(app->InGameMenu().IsFastMenuOpen() || app->InGameMenu().IsJournalOpen() ||
                     app->InGameMenu().IsMapOpen())
            << row << ": a click beside them opened a window under them";

        Seconds(opened + 6.0 - GetClockTime());
        ASSERT_TRUE(Shown("CREDITS_back")) << row << ": the credits closed";
        EXPECT_FALSE(Paused()) << row << ": the clock is held under the credits";
        EXPECT_GT(GetGameTime(), firstGameTime + 5.0) << row << ": the game time stood under the credits";
        const float lastTop = std::stof(Prop("CREDITS_text", "Top"));
        EXPECT_LT(lastTop, firstTop - 100.0f) << row << ": the first line did not roll up";
        if (&way == &ways[0])
            referenceTop = lastTop;
        else
            EXPECT_NEAR(lastTop, referenceTop, 3.0) << row << ": the first line rolls otherwise than from the main menu";
        long total = 0;
        const long changed = Changed(first, Draw(), x, y, w, h, total);
        EXPECT_GT(changed * 100, total) << row << ": where the first line was at 0.5 s the picture is the same at 6 s ("
                                        << changed << " of " << total << " pixels changed)";

        ASSERT_TRUE(ClickAndWait(*this, "credits_back_button", 0.5)) << row;
        EXPECT_FALSE(Shown("CREDITS_back")) << row << ": Back left the credits up";
        way.backUnder(*this);
    }
}

// A save that cannot be written on a desktop that can show no message box (no message system):
// the game's own box says it over the next scene, naming the file and what to do for the
// reason, OK closes it, and the game plays on; done as it says, the next save goes through.
TEST_F(WindowsOverCloseups, ASaveThatCannotBeWrittenIsSaidInTheGamesOwnBoxWhereNoMessageBoxShows)
{
    namespace fs = std::filesystem;
    auto& headless = static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend());
    headless.SetMessageBoxesShown(false);
    fs::path save, folder;
    TempDir elsewhere;
    std::unique_ptr<ScopedReadOnlyFolder> readOnly;
    const struct {
        const char* name;
        std::function<void()> plant, lift;
        std::string reason, remedy;
    } faults[] = {
        {"the save's name a link to another user's file",
         [&] {
             // A user's own link to the user's own file is written through: as a user, the
             // link leads nowhere.
             fs::remove(save);
             if (::geteuid() == 0) {
                 WriteFile(elsewhere / "someones", "someone's own");
                 ASSERT_EQ(::chown((elsewhere / "someones").c_str(), 12345, 12345), 0);
             }
             ASSERT_EQ(::symlink((elsewhere / "someones").c_str(), save.c_str()), 0);
         },
         [&] { fs::remove(save); }, ::geteuid() == 0 ? "it is a link to a file" : "it is a link to nothing",
         "Remove the link: the game then writes a file of its own there."},
        {"a read-only saves folder", [&] { readOnly = std::make_unique<ScopedReadOnlyFolder>(folder); },
         [&] { readOnly.reset(); }, std::strerror(EACCES), "Make the folder writable."},
    };
    // The box names the save's path: short, and of 200 characters.
    for (const size_t length : {size_t(0), size_t(200)}) {
        ScopedUserDataAtLength at(length, "/Brenquist/Gravenmoor - Velmorath CE/Player_se.xml");
        Street();
        save = SavePath();
        folder = save.parent_path();
        for (const auto& fault : faults) {
            row = std::string(fault.name) + ", the save at a path of " + std::to_string(save.string().size()) +
                  " characters";
            fault.plant();
            const size_t boxes = headless.MessageBoxes().size();
            ASSERT_TRUE(ClickOn("Target_Back")) << row;
            Seconds(2);
            ASSERT_EQ(app->State(), STATE_SCREEN_06) << row;
            ASSERT_EQ(headless.MessageBoxes().size(), boxes + 1) << row << ": no message box was asked for";
            EXPECT_FALSE(headless.MessageBoxes().back().shown);

            ASSERT_TRUE(Shown("OK_button")) << row << ": the game's own box is not on screen";
            auto* label = dynamic_cast<hxTextLabel*>(Widget("OK_Text"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text.rfind("The game could not be saved as \"" + save.string() + "\": " + fault.reason +
                                            ".\\n" + fault.remedy + " ",
                                        0),
                      0u)
                << row << ": " << label->text;
            EXPECT_EQ(label->Overflow(), "") << row << ": the box cuts its text off";
            ReadTheOkBox();
            ASSERT_FALSE(HasFatalFailure()) << row;
            ExpectRunning();
            // As the box says: then the way back to the street saves, and no box comes.
            fault.lift();
            ASSERT_TRUE(ClickOn("Target_Screen_15")) << row;
            Seconds(2);
            ASSERT_EQ(app->State(), STATE_SCREEN_15) << row;
            EXPECT_EQ(headless.MessageBoxes().size(), boxes + 1) << row;
            EXPECT_FALSE(Shown("OK_button")) << row;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(save))) << row;
            EXPECT_NE(ReadFile(save).find("stateStr=\"STATE_SCREEN_15\""), std::string::npos) << row;
        }
    }
}

// The window closed in a scene on a full disk (Alt+F4 and the window's close button both send
// the close): the save it makes fails, and that is said before the game ends. Where the desktop
// shows boxes, in its box, and the game ends; where it shows none, in the game's own box, which
// names the file, what to do and that OK ends the game: the game runs on under it and ends at
// its OK. The old save is left as it was.
class SaveFailingAtTheClose : public WindowsOverCloseups {
protected:
    // The boxes name the save's path: short, and of 200 characters (a fresh game for each, as
    // the close ends the game).
    void CloseOnAFullDisk(bool desktopBoxes)
    {
        for (const size_t length : {size_t(0), size_t(200)}) {
            ScopedUserDataAtLength at(length, "/Brenquist/Gravenmoor - Velmorath CE/Player_se.xml");
            if (app->shuttingDown) {
                TearDown();
                SetUp();
            }
            CloseOnAFullDiskHere(desktopBoxes);
            if (HasFatalFailure())
                return;
        }
    }

    void CloseOnAFullDiskHere(bool desktopBoxes)
    {
        Street();
        row = std::string(desktopBoxes ? "the desktop shows boxes" : "the desktop shows none") +
              ", the save at a path of " + std::to_string(SavePath().size()) + " characters";
        auto& headless = static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend());
        headless.SetMessageBoxesShown(desktopBoxes);
        ASSERT_TRUE(SaveGame()) << row;
        const std::string before = ReadFile(SavePath());
        const size_t boxes = headless.MessageBoxes().size();
        {
            ScopedFullDisk full;
            ws->PostMessage(static_cast<platform::Window*>(app->hwnd), platform::WM_CLOSE, 0, 0);
            Frames(2);
        }
        ASSERT_EQ(headless.MessageBoxes().size(), boxes + 1) << row << ": the failed save was not said";
        const std::string ends = "The game ends at OK: what you did since the last save is lost.";
        const std::string& said = headless.MessageBoxes().back().text;
        EXPECT_NE(said.find("could not be saved in the folder"), std::string::npos) << row << ": " << said;
        // Both boxes say what their OK does at the close, never that play goes on.
        EXPECT_NE(said.find("Free some disk space or make the folder writable. " + ends), std::string::npos)
            << row << ": " << said;
        EXPECT_EQ(said.find("play on"), std::string::npos) << row << ": " << said;
        EXPECT_EQ(ReadFile(SavePath()), before) << row;
        if (desktopBoxes) {
            EXPECT_TRUE(app->shuttingDown) << row << ": the game did not end after the desktop's box";
            return;
        }
        ASSERT_FALSE(app->shuttingDown) << row << ": the game ended with nothing on screen to say it";
        ASSERT_TRUE(Shown("OK_button")) << row << ": the game's own box is not on screen";
        auto* label = dynamic_cast<hxTextLabel*>(Widget("OK_Text"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text.rfind("The game could not be saved as \"" + SavePath() + "\": ", 0), 0u) << label->text;
        EXPECT_NE(label->text.find("Free some disk space or make the folder writable. " + ends), std::string::npos)
            << label->text;
        EXPECT_EQ(label->text.find("play on"), std::string::npos) << label->text;
        EXPECT_EQ(label->Overflow(), "") << row << ": the box cuts its text off";
        ExpectShown("OK_Text", "");
        ExpectRunning();
        ASSERT_FALSE(app->shuttingDown) << row;
        ASSERT_TRUE(ClickOn("OK_button")) << row;
        Frames(1);
        EXPECT_TRUE(app->shuttingDown) << row << ": OK did not end the game";
        EXPECT_EQ(headless.MessageBoxes().size(), boxes + 1) << row << ": said twice";
        EXPECT_EQ(ReadFile(SavePath()), before) << row;
    }
};

TEST_F(SaveFailingAtTheClose, WhereTheDesktopShowsBoxesItsBoxSaysItAndTheGameEnds) { CloseOnAFullDisk(true); }
TEST_F(SaveFailingAtTheClose, WhereItShowsNoneTheGamesOwnBoxSaysItAndTheGameEndsAtItsOK) { CloseOnAFullDisk(false); }

// Where the desktop shows no box, the game's own save-failure box holds until its OK: a
// change of scene the game makes under it (as a cut-scene's end does) clears every window,
// and the box is raised again over the next scene, on the picture and reached by a click,
// with the words of the failure that came with that change. After its OK no box comes for
// the same run of failures. The box names the save's path: short, and of 200 characters.
class SaveFailureBox : public WindowsOverCloseups {};

TEST_F(SaveFailureBox, HoldsThroughAChangeOfSceneUntilItsOK)
{
    namespace fs = std::filesystem;
    auto& headless = static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend());
    headless.SetMessageBoxesShown(false);
    const std::string save = "/Brenquist/Gravenmoor - Velmorath CE/Player_se.xml";
    for (const size_t length : {size_t(0), size_t(200)}) {
        ScopedUserDataAtLength at(length, save);
        Street();
        row = "the save at a path of " + std::to_string(SavePath().size()) + " characters";
        ScopedReadOnlyFolder readOnly(fs::path(SavePath()).parent_path());
        ASSERT_TRUE(ClickOn("Target_Back")) << row;
        Seconds(2);
        ASSERT_EQ(app->State(), STATE_SCREEN_06) << row;
        ASSERT_TRUE(Shown("OK_button")) << row << ": the game's own box is not on screen";

        app->SwitchState(STATE_SCREEN_15, false); // its save fails too
        Seconds(1);
        ASSERT_EQ(app->State(), STATE_SCREEN_15) << row;
        ASSERT_TRUE(Shown("OK_button")) << row << ": the change of scene took the unread box away";
        auto* label = dynamic_cast<hxTextLabel*>(Widget("OK_Text"));
        ASSERT_NE(label, nullptr);
        EXPECT_NE(label->text.find("Make the folder writable. Until a save succeeds"), std::string::npos)
            << row << ": " << label->text;
        ReadTheOkBox();
        ASSERT_FALSE(HasFatalFailure()) << row;
        app->SwitchState(STATE_SCREEN_06, false); // fails again: said already, and read
        Seconds(1);
        EXPECT_FALSE(Shown("OK_button")) << row << ": a read box came back";
        ExpectRunning();
    }
}

// The game's own save-failure box sets its long text smaller to fit; its strokes are as
// strong as the text of the other boxes at full size, not paled by the shrinking. The
// measure: every pixel of the label's box drawn with the text against the same pixel drawn
// without it, as a contrast ratio of their relative luminances; over the pixels the text
// visibly changes, the mean of the strongest 5 % (as strong as the other boxes' at least),
// and the median (at least 4/5 of the message box's: the body of the strokes, not their
// cores alone). One rule decides which pixels count: a change under 1.05:1 is not seen (a
// stroke's faintest fringe moves a channel by a step or two), and how many of those a scale
// leaves swung the median across colour levels. The save failure's scale hangs on the length
// of its path, so every scale the box reaches is measured as well, with texts of its own.
class ShrunkBoxText : public WindowsOverCloseups {
protected:
    struct Contrast {
        double strongest = 0, median = 0;
    };

    static double Luminance(uint32_t rgb)
    {
        auto linear = [](uint32_t c) {
            const double v = double(c & 0xFFu) / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(rgb >> 16) + 0.7152 * linear(rgb >> 8) + 0.0722 * linear(rgb);
    }

    Contrast StrokeContrast(const std::string& name)
    {
        int x = 0, y = 0, w = 0, h = 0;
        if (!BoxOf(name, x, y, w, h)) {
            ADD_FAILURE() << "\"" << name << "\" is not on screen";
            return {};
        }
        const std::vector<uint32_t> with = Draw();
        Fw::Widget* fw = Widget(name)->GetFwWidget();
        fw->visible = false;
        const std::vector<uint32_t> without = Draw();
        fw->visible = true;
        std::vector<double> ratios;
        const int height = drawnWidth > 0 ? int(std::min(with.size(), without.size())) / drawnWidth : 0;
        for (int py = std::max(0, y); py < std::min(height, y + h); ++py)
            for (int px = std::max(0, x); px < std::min(drawnWidth, x + w); ++px) {
                const size_t i = size_t(py) * size_t(drawnWidth) + size_t(px);
                if ((with[i] & 0xFFFFFFu) == (without[i] & 0xFFFFFFu))
                    continue;
                const double a = Luminance(with[i]), b = Luminance(without[i]);
                const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
                if (ratio >= 1.05)
                    ratios.push_back(ratio);
            }
        if (ratios.size() < 100) {
            ADD_FAILURE() << "\"" << name << "\" changes only " << ratios.size() << " pixels";
            return {};
        }
        std::sort(ratios.begin(), ratios.end(), std::greater<>());
        const size_t top = ratios.size() / 20;
        double sum = 0;
        for (size_t i = 0; i < top; ++i)
            sum += ratios[i];
        return {sum / double(top), ratios[ratios.size() / 2]};
    }
};

TEST_F(ShrunkBoxText, TheSaveFailureBoxsShrunkTextIsAsStrongAsTheOtherBoxesText)
{
    namespace fs = std::filesystem;
    Street();
    auto& headless = static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend());
    headless.SetMessageBoxesShown(false);

    // The other boxes: the message box with a text that fits, and the question at the exit.
    app->OkBox().Show("No sound device has been detected. The game will continue without audio.", nullptr);
    Seconds(0.6);
    auto* label = dynamic_cast<hxTextLabel*>(Widget("OK_Text"));
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->fontScale, 1.0f) << "the short message was set smaller";
    const Contrast message = StrokeContrast("OK_Text");
    ASSERT_TRUE(ClickOn("OK_button"));
    Seconds(0.6);
    app->YesNoBox().Show(1, "", nullptr, nullptr);
    Seconds(0.6);
    const Contrast question = StrokeContrast("YN_TextExit");
    ASSERT_TRUE(ClickOn("YN_No"));
    Seconds(0.6);

    const auto expectAsStrong = [&](const Contrast& shrunk, float scale) {
        char at[32];
        std::snprintf(at, sizeof at, " at scale %.2f", double(scale));
        std::printf("%s: stroke contrast, strongest 5 %% / median: at scale %.2f %.2f:1 / %.2f:1, "
                    "the message %.2f:1 / %.2f:1, the exit question %.2f:1 / %.2f:1\n",
                    row.c_str(), double(scale), shrunk.strongest, shrunk.median, message.strongest, message.median,
                    question.strongest, question.median);
        EXPECT_GE(shrunk.strongest, message.strongest)
            << row << at << ": the shrunk text's strokes are paler than the message box's text";
        EXPECT_GE(shrunk.strongest, question.strongest)
            << row << at << ": the shrunk text's strokes are paler than the exit question's";
        EXPECT_GE(shrunk.median, 0.8 * message.median)
            << row << at << ": the shrunk text's strokes are thinned to their cores";
    };

    // Every scale the box sets a text to, down to its smallest (0.95 to 0.6 by 0.05): a short
    // sentence more each time, shorter than a step's worth of text.
    std::set<float> scales;
    std::string text;
    for (int sentences = 1; sentences <= 80 && (scales.empty() || *scales.begin() > 0.62f); ++sentences) {
        text += "The save failed. ";
        app->OkBox().Show(text, nullptr);
        Seconds(0.6);
        label = dynamic_cast<hxTextLabel*>(Widget("OK_Text"));
        ASSERT_NE(label, nullptr);
        if (label->fontScale < 1.0f && scales.insert(label->fontScale).second) {
            row = std::to_string(sentences) + " sentences";
            EXPECT_EQ(label->Overflow(), "") << row << ": the box cuts its text off";
            expectAsStrong(StrokeContrast("OK_Text"), label->fontScale);
        }
        ASSERT_TRUE(ClickOn("OK_button"));
        Seconds(0.6);
    }
    EXPECT_EQ(scales.size(), 8u) << "the box did not set its texts to every step down to its smallest";
    ASSERT_FALSE(scales.empty());
    EXPECT_LT(*scales.begin(), 0.61f) << "no text reached the box's smallest scale";

    // A save in a read-only folder on the way back to the street, and on a full disk at the
    // window's close (a longer text, set smaller still). The text names the save's path: the
    // saves folder at a short path and at one that makes the save's 200 characters, the same
    // wherever the tree and TMPDIR lie. The close ends the game: a fresh one for each path.
    const struct {
        const char* name;
        std::function<void()> fail;
    } failures[] = {
        {"a read-only saves folder",
         [&] {
             ScopedReadOnlyFolder readOnly(fs::path(SavePath()).parent_path());
             ASSERT_TRUE(ClickOn("Target_Back"));
             Seconds(2);
         }},
        {"a full disk at the window's close",
         [&] {
             ScopedFullDisk full;
             ws->PostMessage(static_cast<platform::Window*>(app->hwnd), platform::WM_CLOSE, 0, 0);
             Seconds(1);
         }},
    };
    const std::string save = "/Brenquist/Gravenmoor - Velmorath CE/Player_se.xml";
    for (const size_t length : {size_t(0), size_t(200)}) {
        ScopedUserDataAtLength at(length, save);
        if (app->shuttingDown) {
            TearDown();
            SetUp();
        }
        Street();
        ASSERT_EQ(SavePath(), (at.Path() / save.substr(1)).string());
        for (const auto& failure : failures) {
            row = std::string(failure.name) + ", the save at a path of " + std::to_string(SavePath().size()) +
                  " characters";
            failure.fail();
            ASSERT_TRUE(Shown("OK_button")) << row << ": the game's own box is not on screen";
            label = dynamic_cast<hxTextLabel*>(Widget("OK_Text"));
            ASSERT_NE(label, nullptr);
            ASSERT_LT(label->fontScale, 1.0f) << row << ": the text was not set smaller: " << label->text;
            EXPECT_NE(label->text.find(SavePath()), std::string::npos) << row << ": " << label->text;
            EXPECT_EQ(label->Overflow(), "") << row;
            expectAsStrong(StrokeContrast("OK_Text"), label->fontScale);
            ASSERT_TRUE(ClickOn("OK_button")) << row;
            Seconds(0.6);
        }
    }
}

} // namespace gvtest

namespace gvtest {
namespace {

// The bar raised over a close-up: a click on its area between its things reaches the bar,
// never the scene under it (the electrified salon's way back lies under the bar's band; with
// the desk open it took the player back to the workshop).
class BarOverCloseUp : public SceneTest {};

TEST_F(BarOverCloseUp, AClickBetweenTheBarsThingsReachesNothingUnderIt)
{
    NewGame();
    SwitchTo(STATE_SCREEN_47);
    Seconds(0.8);
    GiveItem("inventory_CE_ornate_handle", "Ornate Handle");
    {
        ASSERT_TRUE(Click("Target_zoom_1"));
        Seconds(0.8);
        hxManager* m = hxManager::Get();
        // The pointer at the bottom brings the bar up.
        ws->OnMouseMove(static_cast<platform::Window*>(app->hwnd), ClientPointOf(*app, 512 + m->GetScreenMarginX(), 755));
        Seconds(1);
        ASSERT_TRUE(app->Inventory().IsPanelShown());
        // Between the slots, over the way back (400..620 by 640..700).
        Fw::Widget* hit = app->GetWidgetAt(510 + m->GetScreenMarginX(), 690, nullptr, nullptr);
        EXPECT_EQ(hit ? hit->GetName() : std::string("nothing"), "GAMEMENU_bar_field");
        ClickAtLayout({510, 690});
        Seconds(1);
        EXPECT_EQ(app->State(), STATE_SCREEN_47) << "a click on the bar took the way back";
        EXPECT_TRUE(Visible("global_zoom_frame2")) << "a click on the bar closed the desk";
    }
}

} // namespace
} // namespace gvtest
