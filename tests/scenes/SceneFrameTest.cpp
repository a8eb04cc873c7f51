// A drawn frame of the first scene does not depend on what the screen held before it: the
// screen's colour fill leaves out what the background paints over opaquely, so the frame
// drawn over a poisoned screen must equal the frame drawn over the last one.
#include "app/Screenshot.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/ZoomScreenFrame.h"
#include "graphics/Graphics.h"
#include "graphics/DDInterface.h"
#include "graphics/Image.h"
#include "graphics/ImageFont.h"
#include "studio/hxResourceCache.h"
#include "platform/ddraw/DDAdapter.h"
#include "scenes/common/ChapterScene.h"
#include "studio/hxBitmapWidget.h"
#include "studio/hxScreen.h"
#include "studio/hxTextLabel.h"
#include "tests/scenes/SceneTest.h"

namespace gvtest {
namespace {

class SceneFrame : public SceneTest {
protected:
    // A desktop of the game's height: the window shows the frame's rows one to one.
    SceneFrame()
    {
        desktopWidth = 1360;
        desktopHeight = 768;
    }
    void EnterFirstScene()
    {
        NewGame();
        SwitchTo(STATE_SCREEN_01);
        app->ChangeScreenMode(true, false, true);
        Seconds(6); // past the fade-in and the opening cut-scene
        ASSERT_EQ(app->State(), STATE_SCREEN_01);
    }
    std::vector<uint32_t> DrawnFrame()
    {
        app->widgetManager->InvalidateAll();
        app->forceRedraw = true;
        app->nextDrawTick = 0;
        EXPECT_TRUE(app->DrawFrame());
        return platform::DDAdapter::Get().LastFrame().pixels;
    }
    // Every picture drawn before `upTo` in its parent's walk, but `spared`, in a loud
    // see-through colour of its own, so that none of them covers anything itself.
    std::vector<hxBitmapWidget*> TintPicturesBefore(Fw::Widget* upTo, const Fw::Widget* spared = nullptr)
    {
        std::vector<hxBitmapWidget*> tinted;
        for (Fw::Widget* w : upTo->parent->children) {
            if (w == upTo)
                break;
            if (auto* b = dynamic_cast<hxBitmapWidget*>(w); b && w != spared && w->visible) {
                b->colour = Fw::Color(255, 0, 255, 200);
                tinted.push_back(b);
            }
        }
        return tinted;
    }
    // The drawn frame itself (the window may show it scaled), and its width.
    std::vector<uint32_t> DrawnSurface(int& width)
    {
        DrawnFrame();
        std::vector<uint32_t> pixels;
        int height = 0;
        EXPECT_TRUE(Fw::ReadFramePixels(*app, pixels, width, height));
        return pixels;
    }
    void Poison(const Fw::Color& colour)
    {
        Fw::Graphics g(app->widgetManager->screenImage);
        g.color = colour;
        g.FillRect(0, 0, app->widgetManager->screenImage->width, app->widgetManager->screenImage->height);
    }
};

TEST_F(SceneFrame, TheFirstSceneDrawsTheSameFrameWhateverTheScreenHeldBefore)
{
    EnterFirstScene();

    // The background is a plain opaque picture: the fill leaves most of the screen alone.
    auto* back = dynamic_cast<hxBitmapWidget*>(Widget("s01_background"));
    ASSERT_NE(back, nullptr);
    Fw::Graphics screen(app->widgetManager->screenImage);
    const Fw::Rect cover = back->OpaqueCover(screen);
    EXPECT_GT(int64_t(cover.width) * cover.height, int64_t(app->width) * app->height / 2);

    const std::vector<uint32_t> first = DrawnFrame();
    ASSERT_FALSE(first.empty());
    for (const Fw::Color& poison : {Fw::Color(255, 0, 255, 255), Fw::Color(0, 255, 0, 255)}) {
        Poison(poison);
        const std::vector<uint32_t> again = DrawnFrame();
        ASSERT_EQ(again.size(), first.size());
        size_t differing = 0;
        for (size_t i = 0; i < first.size(); ++i)
            differing += first[i] != again[i];
        EXPECT_EQ(differing, 0u) << "pixels that kept the poisoned screen";
    }
}

// Until the tutorial question is answered an opaque blocker covers the compartment: the walk
// leaves out every picture of the scene that lies under it. Whatever those pictures show, the
// frame stays the same; one that sticks out past the blocker is drawn and shows there.
TEST_F(SceneFrame, PicturesUnderTheOpaqueBlockerAreLeftOutAndTheFrameStaysTheSame)
{
    EnterFirstScene();
    auto* blocker = dynamic_cast<hxBitmapWidget*>(Widget("Target_Blocker"));
    auto* back = dynamic_cast<hxBitmapWidget*>(Widget("s01_background"));
    ASSERT_TRUE(blocker && back && blocker->visible);
    ASSERT_EQ(blocker->parent, back->parent);
    Fw::Graphics screen(app->widgetManager->screenImage);
    EXPECT_TRUE(back->DrawsOnlyWithin(screen, Fw::kWidgetFlagsDefault, blocker->OpaqueQuad(screen)));

    const std::vector<uint32_t> first = DrawnFrame();
    ASSERT_FALSE(first.empty());
    ASSERT_GE(TintPicturesBefore(blocker).size(), 10u);
    EXPECT_EQ(DrawnFrame(), first);

    // The blocker 40 pixels narrower: the background's right edge shows, magenta.
    blocker->width -= 40;
    EXPECT_FALSE(back->DrawsOnlyWithin(screen, Fw::kWidgetFlagsDefault, blocker->OpaqueQuad(screen)));
    const std::vector<uint32_t> narrower = DrawnFrame();
    ASSERT_EQ(narrower.size(), first.size());
    size_t changed = 0, magenta = 0;
    for (size_t i = 0; i < first.size(); ++i)
        if (narrower[i] != first[i]) {
            ++changed;
            magenta += (narrower[i] & 0x00FF00u) == 0 && (narrower[i] & 0xFF00FFu) != 0;
        }
    EXPECT_GT(changed, 10000u);
    EXPECT_GT(magenta, changed / 2) << "the background's strip shows in its tint";
}

// An open close-up zooms the scene under it; the walk leaves out every picture of the zoomed
// scene that the close-up's opaque picture covers. Whatever those pictures show, the frame
// stays the same.
TEST_F(SceneFrame, TheZoomedScenesPicturesUnderAnOpenCloseUpAreLeftOutAndTheFrameStaysTheSame)
{
    EnterFirstScene();
    auto* scene = dynamic_cast<TChapterScene*>(app->CurrentScreen()->GetGame());
    ASSERT_NE(scene, nullptr);
    scene->ShowZoom(3, true, true);
    Seconds(1);
    ASSERT_TRUE(scene->IsZoomOpen(3));
    ASSERT_FALSE(scene->IsZoomFrameBusy(3));
    auto* root = dynamic_cast<hxScreen*>(Widget("Screen"));
    ASSERT_NE(root, nullptr);
    Fw::Graphics screen(app->widgetManager->screenImage);
    // The zoomed scene's opaque background covers first (the frame's own picture under it is
    // left out), then the close-up's own picture.
    Fw::DrawnQuad zoomedCover;
    Fw::Widget* zoomedCovering = root->CoveringChild(screen, Fw::kWidgetFlagsDefault, zoomedCover);
    ASSERT_NE(zoomedCovering, nullptr);
    float backX = 0, backY = 0, backZoom = 1;
    zoomedCovering->GetDrawTransform(&backX, &backY, &backZoom);
    EXPECT_GT(backZoom, 1.0f) << dynamic_cast<hxWidget*>(zoomedCovering)->GetName();
    EXPECT_GE(zoomedCover.Interior().width * zoomedCover.Interior().height, 1000 * 700);
    int underZoomed = 0;
    for (Fw::Widget* w : root->children) {
        if (w == zoomedCovering)
            break;
        underZoomed += w->visible && w->DrawsOnlyWithin(screen, Fw::kWidgetFlagsDefault, zoomedCover);
    }
    EXPECT_GE(underZoomed, 1) << "the frame's picture under the zoomed scene";
    Fw::DrawnQuad cover;
    Fw::Widget* covering = root->NextCoveringChild(screen, Fw::kWidgetFlagsDefault, zoomedCovering, cover);
    ASSERT_NE(covering, nullptr);
    EXPECT_EQ(dynamic_cast<hxWidget*>(covering)->GetName().rfind("z3_", 0), 0u) << "the close-up's own picture";
    int zoomedUnder = 0, zoomedPartlyUnder = 0;
    for (Fw::Widget* w : covering->parent->children) {
        if (w == covering)
            break;
        float x = 0, y = 0, zoom = 1;
        w->GetDrawTransform(&x, &y, &zoom);
        if (zoom > 1.0f && w->visible && w->DrawsOnlyWithin(screen, Fw::kWidgetFlagsDefault, cover))
            ++zoomedUnder;
        else if (zoom > 1.0f && w->visible && w->width * w->height * zoom * zoom > 640 * 480)
            ++zoomedPartlyUnder;
    }
    EXPECT_GE(zoomedUnder, 3);
    // The zoomed background reaches past the close-up: drawn beside it only, leaving the
    // cover's pixels to the cover; the tint below shows it drawn right there.
    EXPECT_GE(zoomedPartlyUnder, 1);

    int width = 0;
    const std::vector<uint32_t> first = DrawnSurface(width);
    ASSERT_FALSE(first.empty());
    ASSERT_GE(TintPicturesBefore(covering).size(), 10u);
    const std::vector<uint32_t> tinted = DrawnSurface(width);
    ASSERT_EQ(tinted.size(), first.size());
    // The scene's pictures beside the close-up show their tint; none shows through it.
    const Fw::Rect inside = cover.Interior();
    size_t outsideChanged = 0, insideChanged = 0;
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i] != tinted[i])
            (inside.Contains(int(i % size_t(width)), int(i / size_t(width))) ? insideChanged : outsideChanged)++;
    EXPECT_GT(outsideChanged, 10000u);
    EXPECT_EQ(insideChanged, 0u);
}

// What the walk leaves out under an open close-up must not show: the frame of each kind of
// close-up (the main frame, the mini frame, the guide's) equals, byte for byte, the frame
// drawn with every widget, each drawn over a screen poisoned in its own colour so that a pixel
// nothing drew cannot pass. The lodge's street offers all three.
TEST_F(SceneFrame, ACloseUpsFrameEqualsTheFrameDrawnWithNothingLeftOut)
{
    NewGame();
    std::filesystem::create_directories(std::filesystem::path(SavePath()).parent_path());
    WriteFile(SavePath(), ReadFile(std::filesystem::path(GV_SAVES_DIR) / "lodge_chapter.xml"));
    ASSERT_TRUE(LoadGame());
    ASSERT_EQ(app->State(), STATE_SCREEN_15);
    app->ChangeScreenMode(true, false, true);
    Seconds(2.5);
    auto* scene = dynamic_cast<TChapterScene*>(app->CurrentScreen()->GetGame());
    ASSERT_NE(scene, nullptr);
    auto* root = dynamic_cast<hxScreen*>(Widget("Screen"));
    ASSERT_NE(root, nullptr);
    TInGameMenu& menu = app->InGameMenu();
    const struct {
        const char* what;
        TZoomScreenFrame* frame;
        std::function<void()> open, close;
    } rows[] = {
        {"the main frame", app->ZoomFrame(), [&] { scene->ShowZoom(1, true, true); },
         [&] { scene->ShowZoom(1, false, false); }},
        {"the mini frame", app->MiniZoomFrame(), [&] { scene->ShowZoom(2, true, true); },
         [&] { scene->ShowZoom(2, false, false); }},
        {"the guide's frame", app->GuideZoomFrame(),
         [&] {
             menu.OpenGuide();
             Seconds(0.5);
             menu.ShowGuidePage(kGuideChapterPages[0]);
             Seconds(0.3);
             menu.OpenGuideZoom(1);
         },
         [] {}},
    };
    int width = 0;
    auto drawn = [&](const Fw::Color& poison) {
        Poison(poison);
        return DrawnSurface(width);
    };
    for (const auto& row : rows) {
        row.open();
        Seconds(1);
        ASSERT_TRUE(row.frame->IsShown() && !row.frame->IsAnimating()) << row.what << " is not open";
        const std::string closeUp = row.what + std::string(" showing ") + row.frame->ContentFile();
        Fw::Graphics screen(app->widgetManager->screenImage);
        Fw::DrawnQuad cover;
        EXPECT_NE(root->CoveringChild(screen, Fw::kWidgetFlagsDefault, cover), nullptr)
            << closeUp << ": nothing is left out under it";
        const std::vector<uint32_t> leftOut = drawn(Fw::Color(255, 0, 255, 255));
        hxScreen::leaveOutCovered = false;
        const std::vector<uint32_t> everything = drawn(Fw::Color(0, 255, 0, 255));
        hxScreen::leaveOutCovered = true;
        ASSERT_FALSE(leftOut.empty());
        ASSERT_EQ(leftOut.size(), everything.size());
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < leftOut.size(); ++i)
            if (leftOut[i] != everything[i] && differing++ == 0)
                first = i;
        EXPECT_EQ(differing, 0u) << closeUp << ": pixels unlike the frame drawn with nothing left out, the first at "
                                 << first % size_t(width) << "," << first / size_t(width);
        row.close();
        Seconds(0.5);
    }
}

// A cut-scene's phrase stands on a ground of its own: whatever the scene under the cut-scene
// shows, the pixels of the phrase's box stay the same.
TEST_F(SceneFrame, ACutScenesPhraseStandsOnItsOwnGroundOverTheScene)
{
    NewGame();
    SwitchTo(STATE_SCREEN_01);
    app->ChangeScreenMode(true, false, true);
    auto* label = dynamic_cast<hxTextLabel*>(Widget("Phrase1"));
    for (int i = 0; i < 400 && !(label && label->visible && !label->text.empty()); ++i) {
        Frames(1);
        label = dynamic_cast<hxTextLabel*>(Widget("Phrase1"));
    }
    ASSERT_TRUE(label && label->visible && !label->text.empty()) << "the opening cut-scene's phrase";
    Seconds(0.3); // the phrase's own fade-in
    int left = 0, top = 0;
    for (Fw::WidgetContainer* c = label; c && c != app->widgetManager; c = c->parent) {
        left += int(c->x);
        top += int(c->y);
    }
    const Fw::Rect box(left, top, label->width, label->height);

    int width = 0;
    const std::vector<uint32_t> first = DrawnSurface(width);
    hxWidget* ground = Widget("PhraseGround");
    ASSERT_GE(TintPicturesBefore(label, ground ? ground->GetFwWidget() : nullptr).size(), 10u);
    const std::vector<uint32_t> tinted = DrawnSurface(width);
    ASSERT_EQ(tinted.size(), first.size());
    size_t outsideChanged = 0, insideChanged = 0;
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i] != tinted[i])
            (box.Contains(int(i % size_t(width)), int(i / size_t(width))) ? insideChanged : outsideChanged)++;
    EXPECT_GT(outsideChanged, 10000u) << "the scene shows its tint beside the cut-scene";
    EXPECT_EQ(insideChanged, 0u) << "pixels of the phrase's box that show the scene under it";
}

// The window is given only the rows that changed since the frame before; the picture it
// keeps must be the one a whole present gives, frame after frame, as the cut-scene's
// animations run and the pointer moves.
TEST_F(SceneFrame, PresentingTheChangedRowsKeepsTheWholePicture)
{
    EnterFirstScene();
    DrawnFrame();
    auto* win = static_cast<platform::Window*>(app->hwnd);
    int partial = 0;
    for (int i = 0; i < 12; ++i) {
        ws->OnMouseMove(win, {100 + 90 * i, 80 + 50 * i});
        Frames(1 + i % 3);
        const std::vector<uint32_t> drawn = DrawnFrame();
        partial += app->display->presentedChangedRows;
        app->display->presentWhole = true; // as after a new set-up
        ASSERT_TRUE(app->display->Redraw(nullptr));
        const std::vector<uint32_t> whole = platform::DDAdapter::Get().LastFrame().pixels;
        ASSERT_EQ(drawn.size(), whole.size());
        size_t differing = 0;
        for (size_t k = 0; k < whole.size(); ++k)
            differing += drawn[k] != whole[k];
        ASSERT_EQ(differing, 0u) << "frame " << i;
    }
    EXPECT_EQ(partial, 12) << "frames presented by their changed rows";
}

// The luggage's list labels share their fonts and each sets its own scale: once the scene
// has been drawn, a frame builds no glyph image, and it is the frame that fonts rebuilt from
// their descriptors draw.
TEST_F(SceneFrame, ListLabelsDrawWithoutRebuildingGlyphsAndAsRebuilt)
{
    NewGame();
    SwitchTo(STATE_SCREEN_02);
    SwitchTo(STATE_SCREEN_02H1);
    app->ChangeScreenMode(true, false, true);
    Seconds(1.2);
    ASSERT_EQ(app->State(), STATE_SCREEN_02H1);
    DrawnFrame();
    const long long built = Fw::ImageFont::GlyphBuildCount();
    const std::vector<uint32_t> kept = DrawnFrame();
    EXPECT_EQ(Fw::ImageFont::GlyphBuildCount(), built);
    ASSERT_NE(gResourceCache, nullptr);
    gResourceCache->DropBuiltFontLayers();
    const std::vector<uint32_t> rebuilt = DrawnFrame();
    EXPECT_GT(Fw::ImageFont::GlyphBuildCount(), built) << "the list's labels draw scaled text";
    ASSERT_EQ(rebuilt.size(), kept.size());
    size_t differing = 0;
    for (size_t i = 0; i < kept.size(); ++i)
        differing += kept[i] != rebuilt[i];
    EXPECT_EQ(differing, 0u);
}

} // namespace
} // namespace gvtest
