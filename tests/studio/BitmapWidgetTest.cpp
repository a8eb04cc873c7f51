#include "studio/hxDistortionQuad.h"
#include "studio/hxTileFrames.h"
#include "studio/hxWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(TileFrames, FrameListsExpandRangesBothWays)
{
    struct Case {
        const char* text;
        std::vector<int> frames;
    } cases[] = {
        {"0-3,5,7-5", {0, 1, 2, 3, 5, 7, 6, 5}},
        {"2-5,9", {2, 3, 4, 5, 9}},
        {"5-2", {5, 4, 3, 2}},
        {"", {}},
        {"4", {4}},
        {"-3", {0, 1, 2, 3}}, // a minus is always a separator
    };
    for (const Case& c : cases)
        EXPECT_EQ(hxTile::ParseFrameList(c.text), c.frames) << c.text;
    const std::vector<int> capped = hxTile::ParseFrameList("0-300");
    ASSERT_EQ(capped.size(), 200u);
    EXPECT_EQ(capped.back(), 199);
}

TEST(TileFrames, CellsOfStripsAndGrids)
{
    EXPECT_EQ(hxTile::Cell(4, 6, 3, 300, 200), Fw::Rect(100, 100, 100, 100));
    EXPECT_EQ(hxTile::Cell(2, 4, 0, 400, 50), Fw::Rect(200, 0, 100, 50));
    EXPECT_EQ(hxTile::Cell(0, -4, 0, 400, 50), Fw::Rect(0, 0, 100, 50));
    EXPECT_EQ(hxTile::Cell(0, 0, 0, 400, 50), Fw::Rect(0, 0, 400, 50));
}

TEST(TileFrames, FrameIndexPicksFramesAndFraction)
{
    hxTile::FramePick p = hxTile::PickFrames(5.25f, 4, {});
    EXPECT_EQ(p.current, 1);
    EXPECT_EQ(p.next, 2);
    EXPECT_FLOAT_EQ(p.fraction, 0.25f);
    // Mode 1 fades frame 1 out to 75 % while frame 2 comes in at 25 %.
    const float e = hxTile::Ease(1, p.fraction);
    EXPECT_EQ(int((1 - e) * 255), 191);
    EXPECT_EQ(int(255 * e), 63);

    const std::vector<int> list = hxTile::ParseFrameList("0-3,5,7-5");
    EXPECT_EQ(hxTile::PickFrames(9, 8, list).current, 1);
    EXPECT_EQ(hxTile::PickFrames(5, 8, list).current, 7);
    // Entries past the frame count are clamped; negative indices count as 0.
    EXPECT_EQ(hxTile::PickFrames(5, 4, list).current, 3);
    EXPECT_EQ(hxTile::PickFrames(-3, 4, {}).current, 0);
}

TEST(TileFrames, EasingCurvesRunFromZeroToOne)
{
    for (int mode = 1; mode <= 8; ++mode) {
        EXPECT_NEAR(hxTile::Ease(mode, 0), 0, 1e-6) << mode;
        EXPECT_NEAR(hxTile::Ease(mode, 1), 1, 1e-6) << mode;
    }
    EXPECT_NEAR(hxTile::Ease(5, 0.5f), 0.5f, 1e-6);
}

TEST(TileFrames, ColourMultiplyAndTexts)
{
    const Fw::Color half = Fw::Color::FromARGB(hxParseColor("0x80ffffff"));
    EXPECT_EQ(hxTile::Multiply(half, half).alpha, 64);
    EXPECT_EQ(hxColorText(Fw::Color::FromARGB(hxParseColor("0x80FF0000"))), "0x80ff0000");
    EXPECT_EQ(hxParseInt("0x20"), 32);
    EXPECT_EQ(hxParseInt("010"), 8);
    EXPECT_EQ(hxParseInt("abc"), 0);
    EXPECT_FLOAT_EQ(hxParseFloat("2.5x"), 2.5f);
}

std::array<float, 8> Distortion(int index, float value)
{
    std::array<float, 8> d{};
    d[size_t(index)] = value;
    return d;
}

TEST(DistortionQuad, CornersFromFractions)
{
    const hxDistortion::Quad q = hxDistortion::Compute(Distortion(0, 0.25f), 200, 100, 0, 1);
    EXPECT_FLOAT_EQ(q[0].x, 50);
    EXPECT_FLOAT_EQ(q[0].y, 0);
    EXPECT_FLOAT_EQ(q[2].x, 200);
    EXPECT_FLOAT_EQ(q[2].y, 100);
    EXPECT_FALSE(hxDistortion::IsDistorted({}));
    EXPECT_TRUE(hxDistortion::IsDistorted(Distortion(5, 0.1f)));
    // Half scale pulls the corners to the centre's half-way.
    const hxDistortion::Quad s = hxDistortion::Compute({}, 200, 100, 0, 0.5f);
    EXPECT_FLOAT_EQ(s[0].x, 50);
    EXPECT_FLOAT_EQ(s[0].y, 25);
}

TEST(DistortionQuad, GridFollowsEdgeLengths)
{
    struct Case {
        float w, h;
        int columns, rows;
    } cases[] = {{64, 64, 2, 2}, {127, 127, 2, 2}, {63, 10, 1, 1}, {3200, 100, 50, 2}, {5000, 5000, 50, 50}};
    for (const Case& c : cases) {
        const hxDistortion::Quad q = hxDistortion::Compute(Distortion(0, 0.0000001f), c.w, c.h, 0, 1);
        int columns = 0, rows = 0;
        hxDistortion::GridSize(q, &columns, &rows);
        EXPECT_EQ(columns, c.columns) << c.w;
        EXPECT_EQ(rows, c.rows) << c.h;
    }
}

TEST(DistortionQuad, TrianglesAreClippedOrDropped)
{
    const hxDistortion::Quad q = hxDistortion::Compute(Distortion(0, 0.1f), 100, 100, 0, 1);
    std::vector<Fw::TexturedVertex> all, clipped, none;
    hxDistortion::BuildTriangles(q, Fw::Rect(-1000, -1000, 3000, 3000), Fw::Rect(0, 0, 64, 64), 64, 64, &all);
    EXPECT_EQ(all.size(), 2u * 2 * 2 * 3); // 2 x 2 cells, two triangles each
    hxDistortion::BuildTriangles(q, Fw::Rect(0, 0, 50, 50), Fw::Rect(0, 0, 64, 64), 64, 64, &clipped);
    EXPECT_LT(clipped.size(), all.size());
    for (const Fw::TexturedVertex& v : clipped) {
        EXPECT_GE(v.x, 0);
        EXPECT_LE(v.x, 50);
        EXPECT_LE(v.y, 50);
    }
    hxDistortion::BuildTriangles(q, Fw::Rect(500, 500, 10, 10), Fw::Rect(0, 0, 64, 64), 64, 64, &none);
    EXPECT_TRUE(none.empty());
    // Texture coordinates cover the source rectangle of a larger sheet.
    hxDistortion::BuildTriangles(q, Fw::Rect(-1000, -1000, 3000, 3000), Fw::Rect(32, 0, 32, 64), 64, 64, &all);
    float minU = 1, maxU = 0;
    for (const Fw::TexturedVertex& v : all) {
        minU = std::min(minU, v.u);
        maxU = std::max(maxU, v.u);
    }
    EXPECT_FLOAT_EQ(minU, 0.5f);
    EXPECT_FLOAT_EQ(maxU, 1.0f);
}

TEST(DistortionQuad, InverseMapHitsInsideAndMissesParallelEdges)
{
    const hxDistortion::Quad q = hxDistortion::Compute(Distortion(0, 0.25f), 200, 100, 0, 1);
    int mx = -1, my = -1;
    ASSERT_TRUE(hxDistortion::MapToQuad(q, 200, 100, 100, 50, &mx, &my));
    EXPECT_EQ(mx, 100);
    EXPECT_EQ(my, 50);
    ASSERT_TRUE(hxDistortion::MapToQuad(q, 125, 50, 100, 50, &mx, &my));
    EXPECT_FALSE(hxDistortion::MapToQuad(q, 10, 1, 100, 50, &mx, &my)); // cut-off corner
    // Only Distortion1y: left and right edges stay parallel, so nothing ever hits.
    const hxDistortion::Quad parallel = hxDistortion::Compute(Distortion(1, 0.25f), 200, 100, 0, 1);
    EXPECT_FALSE(hxDistortion::MapToQuad(parallel, 100, 60, 100, 50, &mx, &my));
}

TEST(DistortionQuad, CornerDragWithinThirtyPixels)
{
    const hxDistortion::Quad q = hxDistortion::Compute({}, 200, 100, 0, 1);
    EXPECT_EQ(hxDistortion::CornerNear(q, 200 - 29, 100), 2);
    EXPECT_EQ(hxDistortion::CornerNear(q, 200 - 31, 100), -1);
    const hxDistortion::Point v = hxDistortion::CornerValues(2, 171, 100, 200, 100);
    EXPECT_NEAR(v.x, 0.145f, 1e-6);
    EXPECT_FLOAT_EQ(v.y, 0);
    // Beyond the widget's edges the values stay within 0..1.
    const hxDistortion::Point out = hxDistortion::CornerValues(0, -50, 300, 200, 100);
    EXPECT_FLOAT_EQ(out.x, 0);
    EXPECT_FLOAT_EQ(out.y, 1);
}

} // namespace

// ---- the widget ----------------------------------------------------------------------

#include "localisation/LocTable.h"
#include "studio/hxAnimation.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxBitmapWidget.h"
#include "studio/hxCallbacks.h"
#include "tests/studio/WidgetTestKit.h"

namespace {

using widgettest::DrawCall;

class BitmapWidget : public widgettest::WidgetTest {
protected:
    hxBitmapWidget* Make(const char* name = "pic") { return WidgetTest::Make<hxBitmapWidget>("Bitmap", name); }
    static std::string Text(hxWidget* w, const char* property)
    {
        std::string out;
        w->GetPropertyTextByName(property, out);
        return out;
    }
};

TEST_F(BitmapWidget, DefaultsReadBackInTheirFormats)
{
    hxBitmapWidget* w = Make();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetPropertyCount(), hxBitmapWidget::kPropertyCount);
    const std::pair<const char*, const char*> cases[] = {
        {"Top", "0.000000"},       {"Width", "100"},          {"zOrder", "1"},
        {"Color", "0xffffffff"},   {"Scale", "1.00000"},      {"TileAnimFramesCount", "1"},
        {"Visible", "1"},          {"AnimScale", "1.000000"}, {"ChromaKeyColor", "0x00ff00ff"},
        {"ChromaKeyThreshold", "0.500000"}, {"AlphaChannelIsAtRight", "0"}, {"Distortion3y", "0.000000"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(Text(w, name), text) << name;
    w->SetPropertyTextByName("IgnoreMouseClicks", "1", 0);
    EXPECT_FALSE(w->mouseVisible);
    w->SetPropertyTextByName("OffsetLeft", "2.5", 0);
    EXPECT_FLOAT_EQ(w->offsetX, 2.5f);
    w->SetPropertyTextByName("TileAnimFramesList", "0-3,5,7-5", 0);
    EXPECT_EQ(w->frameList.size(), 8u);
}

TEST_F(BitmapWidget, ColourTimesAnimColourAndNoImageFillsTheBox)
{
    hxBitmapWidget* w = Make();
    w->SetPropertyTextByName("Color", "0x80ffffff", 0);
    w->SetPropertyTextByName("AnimColor", "0x80ffffff", 0);
    Draw(w);
    const std::vector<DrawCall> fills = dest.Of("fill");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].color.alpha, 64);
    EXPECT_EQ(fills[0].dest, Fw::Rect(0, 0, 100, 100));

    dest.calls.clear();
    w->SetPropertyTextByName("AnimColor", "0x00ffffff", 0);
    Draw(w);
    EXPECT_TRUE(dest.calls.empty());
}

TEST_F(BitmapWidget, CrossFadeBetweenTileFrames)
{
    res.AddImage("strip", 400, 100);
    hxBitmapWidget* w = Make();
    w->SetPropertyTextByName("Image", "strip", 0);
    w->SetPropertyTextByName("TileAnimFramesCount", "4", 0);
    w->SetPropertyTextByName("TileAnimFrameIndex", "5.25", 0);
    w->SetPropertyTextByName("GenerateTileFrames", "1", 0);
    Draw(w);
    std::vector<DrawCall> blits;
    for (const DrawCall& c : dest.calls)
        if (c.kind != "fill" && c.kind != "line")
            blits.push_back(c);
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(blits[0].source, Fw::Rect(100, 0, 100, 100));
    EXPECT_EQ(blits[0].color.alpha, 191);
    EXPECT_EQ(blits[1].source, Fw::Rect(200, 0, 100, 100));
    EXPECT_EQ(blits[1].color.alpha, 63);
    // The frame index goes with the request (the video frame of a video image).
    EXPECT_EQ(res.requests.back(), (std::pair<std::string, int>("strip", 5)));
}

TEST_F(BitmapWidget, GridCellsAndFrameLists)
{
    res.AddImage("grid", 300, 200);
    hxBitmapWidget* w = Make();
    w->SetPropertyTextByName("Image", "grid", 0);
    w->SetPropertyTextByName("TileAnimFramesCount", "6", 0);
    w->SetPropertyTextByName("TileAnimFramesLineCount", "3", 0);
    w->SetPropertyTextByName("TileAnimFrameIndex", "4", 0);
    Draw(w);
    ASSERT_FALSE(dest.calls.empty());
    EXPECT_EQ(dest.calls.back().source, Fw::Rect(100, 100, 100, 100));

    dest.calls.clear();
    w->SetPropertyTextByName("TileAnimFramesList", "5,0", 0);
    w->SetPropertyTextByName("TileAnimFrameIndex", "2", 0); // entry 0: frame 5
    Draw(w);
    ASSERT_FALSE(dest.calls.empty());
    EXPECT_EQ(dest.calls.back().source, Fw::Rect(200, 100, 100, 100));
    EXPECT_EQ(w->shownListFrame, 5);
}

TEST_F(BitmapWidget, LanguageSuffixes)
{
    const uint8_t saved = gLocTable.language;
    hxBitmapWidget* w = Make();
    w->SetPropertyTextByName("Image", "pics\\sign", 0);
    w->SetPropertyTextByName("HoverImage", "pics\\hover", 0);
    gLocTable.language = 2;
    EXPECT_EQ(w->GetImageName(), "pics\\sign");
    w->SetPropertyTextByName("LangDependent", "1", 0);
    EXPECT_EQ(w->GetImageName(), "pics\\sign_L2");
    EXPECT_EQ(w->GetHoverImageName(), "pics\\hover_L2");
    w->SetPropertyTextByName("Image", "movies\\intro.ogg", 0);
    EXPECT_EQ(w->GetImageName(), "movies\\intro_L2.OGG");
    gLocTable.language = 0;
    EXPECT_EQ(w->GetImageName(), "movies\\intro.ogg");
    gLocTable.language = saved;
}

struct Recorder {
    std::vector<hxCallbackArgs> calls;
    void On(hxCallbackArgs* a) { calls.push_back(*a); }
};

TEST_F(BitmapWidget, MouseEventsRunTheirCallbacks)
{
    Recorder clicks, ups;
    ThxFunctor<Recorder> onClick(&clicks, &Recorder::On), onUp(&ups, &Recorder::On);
    hxRegisterCallback::RegisterCallback("bmpClick", &onClick);
    hxRegisterCallback::RegisterCallback("bmpUp", &onUp);
    hxBitmapWidget* w = Make();
    EXPECT_FALSE(w->HasClickAction());
    w->SetPropertyTextByName("OnClickCallback", "bmpClick", 0);
    w->SetPropertyTextByName("OnMouseUpCallback", "bmpUp", 0);
    EXPECT_TRUE(w->HasClickAction());

    w->MouseDownButton(5, 6, 1, 1); // right button
    w->MouseUpButton(5, 6, 1, 1);
    EXPECT_TRUE(clicks.calls.empty());
    ASSERT_EQ(ups.calls.size(), 1u);
    EXPECT_EQ(ups.calls[0].button, 1);
    EXPECT_EQ(ups.calls[0].sender, static_cast<void*>(static_cast<hxWidget*>(w)));

    w->MouseDownButton(5, 6, 0, 1);
    ASSERT_EQ(clicks.calls.size(), 1u);
    EXPECT_EQ(clicks.calls[0].x, 5);
    EXPECT_EQ(clicks.calls[0].y, 6);
    hxRegisterCallback::UnregisterCallback("bmpClick");
    hxRegisterCallback::UnregisterCallback("bmpUp");
}

TEST_F(BitmapWidget, HitMaskDecidesWithRotation)
{
    // Only the left half of the mask is solid.
    res.AddMask("mask", 100, 100, [](int x, int) { return x < 50; });
    hxBitmapWidget* w = Make();
    EXPECT_TRUE(w->HitTest(90, 10)); // no mask: everywhere
    w->SetPropertyTextByName("MaskImage", "mask", 0);
    EXPECT_TRUE(w->HitTest(10, 10));
    EXPECT_FALSE(w->HitTest(90, 10));
    EXPECT_FALSE(w->HitTest(100, 10)); // outside the mask
    // Turned by 90 degrees the solid half is the bottom one.
    w->SetPropertyTextByName("Rotate", "90", 0);
    EXPECT_TRUE(w->HitTest(90, 90));
    EXPECT_FALSE(w->HitTest(10, 10));
    // Distorted: only Distortion1y leaves left and right edges parallel: nothing hits.
    w->SetPropertyTextByName("Rotate", "0", 0);
    w->SetPropertyTextByName("Distortion1y", "0.25", 0);
    EXPECT_FALSE(w->HitTest(10, 50));
    w->SetPropertyTextByName("Distortion1y", "0", 0);
    w->SetPropertyTextByName("Distortion1x", "0.25", 0);
    EXPECT_TRUE(w->HitTest(40, 90));
    EXPECT_FALSE(w->HitTest(5, 2)); // cut-off corner
}

TEST_F(BitmapWidget, AutoSizeFollowsTheImageWithFlagEight)
{
    res.AddImage("sheet", 400, 300);
    Mgr().SetEditorMode(true);
    hxBitmapWidget* w = Make();
    w->SetPropertyTextByName("TileAnimFramesCount", "4", 0);
    w->SetPropertyTextByName("Image", "sheet", 0);
    EXPECT_EQ(w->width, 100); // without flag 8 only loaded
    w->SetPropertyTextByName("Image", "sheet", kPropFlagAutoSize);
    EXPECT_EQ(w->width, 100);
    EXPECT_EQ(w->height, 300);
    w->SetPropertyTextByName("TileAnimFramesLineCount", "2", kPropFlagAutoSize);
    EXPECT_EQ(w->width, 200);
    EXPECT_EQ(w->height, 150);
    w->SetPropertyTextByName("TileAnimFramesLineCount", "0", 0);
    w->SetPropertyTextByName("TileAnimFramesCount", "-4", kPropFlagAutoSize);
    EXPECT_EQ(w->width, 300);
    EXPECT_EQ(w->height, 100);
    Mgr().SetEditorMode(false);
}

TEST_F(BitmapWidget, DistortedImageGoesThroughTrianglesAndCornersDrag)
{
    res.AddImage("pic", 64, 64);
    hxBitmapWidget* w = Make();
    w->SetPropertyTextByName("Image", "pic", 0);
    w->SetPropertyTextByName("Width", "200", 0);
    w->SetPropertyTextByName("Distortion1x", "0.25", 0);
    const hxDistortion::Quad q = w->ComputeDistortionQuad();
    EXPECT_FLOAT_EQ(q[0].x, 50);
    Draw(w);
    const std::vector<DrawCall> tris = dest.Of("triangles");
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_EQ(tris[0].triangles, 4 * 2 * 2); // 4 x 2 cells

    // A corner drag 29 pixels from corner 3 sets it; 31 pixels from every corner does not.
    const int wx = int(w->x), wy = int(w->y);
    w->HandleMessage(hxMessageWriter(kMsgDragCorner).Put(wx + 200 - 31).Put(wy + 100).Get(), 0, nullptr);
    EXPECT_FLOAT_EQ(w->distortion[4], 0);
    w->HandleMessage(hxMessageWriter(kMsgDragCorner).Put(wx + 200 - 29).Put(wy + 100).Get(), 0, nullptr);
    EXPECT_NEAR(w->distortion[4], 0.145f, 1e-5);
    EXPECT_FLOAT_EQ(w->distortion[5], 0);
}

TEST_F(BitmapWidget, VideoFrameRequestsRepeatUntilTheVideoStopsStepping)
{
    hxBitmapWidget* w = Make();
    w->SetPropertyTextByName("Image", "movies\\intro.ogg", 0);
    w->SetPropertyTextByName("TileAnimFrameIndex", "42", 0);
    res.requests.clear();
    res.pendingVideoSteps = 3;
    w->UpdateVideoFrame();
    ASSERT_EQ(res.requests.size(), 4u);
    EXPECT_EQ(res.requests.back(), (std::pair<std::string, int>("movies\\intro.ogg", 42)));
    // Hidden or still images are left alone.
    res.requests.clear();
    w->SetPropertyTextByName("Visible", "0", 0);
    w->UpdateVideoFrame();
    w->SetPropertyTextByName("Visible", "1", 0); // becoming visible loads the video once
    EXPECT_EQ(res.requests.size(), 1u);
    w->SetPropertyTextByName("Image", "pics\\still", 0);
    w->UpdateVideoFrame();
    EXPECT_EQ(res.requests.size(), 1u);
}

TEST_F(BitmapWidget, HoverAnimationPlaysWhileTheMouseIsOver)
{
    hxAnimation* hover = hxAnimationManager::Get()->CreateAnimation("anims\\hover.xml");
    hover->AddKey("Scale", "pic", 3, 0, "1");
    hover->AddKey("Scale", "pic", 3, 10, "2");
    hxBitmapWidget* w = Make();
    w->SetPropertyTextByName("HoverAnimation", "anims\\hover.xml", 0);
    w->SetPropertyTextByName("HoverAnimationEndFrame", "10", 0);
    w->MouseEnter();
    EXPECT_TRUE(hover->IsPlaying());
    EXPECT_TRUE(hover->IsLooping());
    w->MouseLeave();
    EXPECT_FALSE(hover->IsPlaying());
    EXPECT_EQ(hover->GetCurrentWholeFrame(), 0);
    // With flag 8 the registered animation is forgotten, to be read from its file again.
    w->SetPropertyTextByName("HoverAnimation", "anims\\hover.xml", kPropFlagAutoSize);
    EXPECT_FALSE(hxAnimationManager::Get()->IsRegistered("anims\\hover.xml"));
    w->MouseEnter(); // a missing file plays nothing
}

// An additive bitmap turned or sheared goes through the software matrix path. There it adds
// its colours to what lies under it, as the rasteriser's additive draw does: pixel for pixel
// the destination plus what the same draw in normal mode leaves on black (a blend on opaque
// black is exactly the weighted source), never a blend over the destination.
TEST_F(BitmapWidget, AnAdditiveBitmapOnTheMatrixPathAddsItsColours)
{
    std::vector<uint32_t> pixels(16 * 16);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint32_t(64 + i % 192) << 24) | 0x00C08040u;
    Fw::MemoryImage* pic = res.AddImage("glow", 16, 16);
    pic->SetPixels(pixels.data(), 16, 16, true);
    const struct {
        const char* name;
        const char* rotate;
        const char* scale;
    } transforms[] = {{"turned", "30", "1"}, {"turned and scaled", "-50", "1.75"}, {"scaled", "0", "2.5"}};
    for (const auto& t : transforms) {
        SCOPED_TRACE(t.name);
        hxBitmapWidget* w = Make("glow_widget");
        w->SetPropertyTextByName("Image", "glow", 0);
        w->SetPropertyTextByName("Left", "12", 0);
        w->SetPropertyTextByName("Top", "12", 0);
        w->SetPropertyTextByName("Width", "16", 0);
        w->SetPropertyTextByName("Height", "16", 0);
        w->SetPropertyTextByName("Rotate", t.rotate, 0);
        w->SetPropertyTextByName("Scale", t.scale, 0);
        auto drawOn = [&](uint32_t background, const char* additive) {
            w->SetPropertyTextByName("AdditiveBlending", additive, 0);
            Fw::MemoryImage out;
            out.Allocate(40, 40);
            std::fill(out.GetPixels(), out.GetPixels() + 40 * 40, background);
            Fw::Graphics g(&out);
            g.clipRect = Fw::Rect(0, 0, 40, 40);
            g.translateX = w->x;
            g.translateY = w->y;
            w->Draw(g);
            return std::vector<uint32_t>(out.GetPixels(), out.GetPixels() + 40 * 40);
        };
        const uint32_t grey = 0xFF406080u;
        const std::vector<uint32_t> onBlack = drawOn(0xFF000000u, "0");
        const std::vector<uint32_t> added = drawOn(grey, "1");
        int covered = 0;
        for (size_t i = 0; i < added.size(); ++i) {
            uint32_t want = 0xFF000000u;
            for (int shift : {0, 8, 16})
                want |= std::min(((grey >> shift) & 0xFFu) + ((onBlack[i] >> shift) & 0xFFu), 255u) << shift;
            covered += (onBlack[i] & 0xFFFFFFu) != 0;
            ASSERT_EQ(added[i], want) << "pixel " << i % 40 << "," << i / 40;
        }
        EXPECT_GT(covered, 150);
        Mgr().ClearWidgets();
    }
}

} // namespace

// ---- the widget on the resource cache, as the program draws it ---------------------------

#include "files/FileIndex.h"
#include "files/ImageLib.h"
#include "platform/Log.h"
#include "studio/hxResourceCache.h"
#include "tests/support/TestSupport.h"

#include <fstream>

namespace {

// A widget keeps the cache entry of its last request instead of looking its image up by name
// in every draw: what it draws must still follow the name, the tile frame and the cache's
// own changes (an image dropped and loaded again).
class BitmapWidgetOnTheCache : public studiotest::StudioTest {
protected:
    void SetUp() override
    {
        StudioTest::SetUp();
        cache = std::make_unique<hxResourceCache>(app.get(), std::filesystem::path());
        hxUseResourceCache(cache.get());
    }
    void TearDown() override
    {
        Mgr().ClearWidgets();
        hxUseResourceCache(nullptr);
        cache.reset();
        FreeFileIndex();
        StudioTest::TearDown();
    }
    // An image of `frames` frames side by side, frame k of colours[k], each 4 x 4 unless
    // `side` says otherwise.
    void WritePng(const std::string& name, std::vector<uint32_t> colours, int side = 4)
    {
        const int frames = int(colours.size());
        ImageLib::Image img(side * frames, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side * frames; ++x)
                img.bits[size_t(y * side * frames + x)] = colours[size_t(x / side)];
        ASSERT_TRUE(ImageLib::WritePNGImage((dir.Path() / name).string(), &img));
        BuildFileIndex(dir.Path().string());
    }
    hxBitmapWidget* Make()
    {
        auto* w = dynamic_cast<hxBitmapWidget*>(Mgr().CreateWidget("Bitmap", "pic", nullptr, ""));
        w->SetPropertyTextByName("Width", "4", 0);
        w->SetPropertyTextByName("Height", "4", 0);
        return w;
    }
    // The colour the widget draws in the middle of its box.
    uint32_t Drawn(hxBitmapWidget* w)
    {
        Fw::MemoryImage out;
        out.Allocate(8, 8);
        std::fill(out.GetPixels(), out.GetPixels() + 64, 0xFF000000u);
        Fw::Graphics g(&out);
        g.clipRect = Fw::Rect(0, 0, 8, 8);
        g.translateX = w->x;
        g.translateY = w->y;
        w->Draw(g);
        return out.GetPixels()[2 * 8 + 2] | 0xFF000000u;
    }

    gvtest::TempDir dir;
    std::unique_ptr<hxResourceCache> cache;
};

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

TEST_F(BitmapWidgetOnTheCache, ANewNameOrTileFrameDrawsItsOwnPicture)
{
    WritePng("red.png", {kRed});
    WritePng("strip.png", {kGreen, kBlue});
    hxBitmapWidget* w = Make();
    w->SetPropertyTextByName("Image", "red.png", 0);
    EXPECT_EQ(Drawn(w), kRed);
    EXPECT_EQ(Drawn(w), kRed);
    w->SetPropertyTextByName("Image", "STRIP.png", 0);
    w->SetPropertyTextByName("TileAnimFramesCount", "2", 0);
    EXPECT_EQ(Drawn(w), kGreen);
    w->SetPropertyTextByName("TileAnimFrameIndex", "1", 0);
    EXPECT_EQ(Drawn(w), kBlue);
    // The field set directly, as game code may, is followed as well.
    w->image = "red";
    w->tileCount = 1;
    EXPECT_EQ(Drawn(w), kRed);
    // A name that finds nothing draws the box in the draw colour, and the old picture is
    // not kept for it.
    w->image = "absent.png";
    w->colour = Fw::Color(0, 0, 255, 255);
    EXPECT_EQ(Drawn(w), kBlue);
}

// A picture that cannot be found or read draws the plain panel and is named once for each
// widget and layout that wants it, also without the trace; a picture without a name (a fill)
// and a drawable one are named never.
TEST_F(BitmapWidgetOnTheCache, APictureThatCannotBeFoundOrReadIsNamedOnce)
{
    WritePng("red.png", {kRed});
    // A PNG that ImageMagick wrote, cut short (tests/files/pictures).
    std::filesystem::copy_file(std::string(GV_PICTURES) + "torn.png", dir.Path() / "torn.png");
    BuildFileIndex(dir.Path().string());
    const struct {
        const char* image;
        const char* layout;
        const char* warning; // "" none
        const char* reason;  // what follows it on the line
    } cases[] = {
        {"nowhere_to_be_found", "screen\\menu\\layout.xml",
         "Picture \"nowhere_to_be_found\" is missing or unreadable: widget \"pic\" of screen\\menu\\layout.xml",
         " draws a plain panel: cannot open nowhere_to_be_found; names tried: nowhere_to_be_found.tga .jpg .png .gif "
         ".j2k .jp2, _nowhere_to_be_found.tga"},
        {"torn", "", "Picture \"torn\" is missing or unreadable: widget \"pic\" made by the code",
         " draws a plain panel: PNG: Read Error: the file ends early in torn.png; names tried: torn.tga .jpg .png"},
        {"", "screen\\menu\\layout.xml", "", ""},
        {"red", "screen\\menu\\layout.xml", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        std::string text;
        {
            platform::ScopedLogCapture log;
            auto* w = dynamic_cast<hxBitmapWidget*>(Mgr().CreateWidget("Bitmap", "pic", nullptr, c.layout));
            w->SetPropertyTextByName("Width", "4", 0);
            w->SetPropertyTextByName("Height", "4", 0);
            w->SetPropertyTextByName("Image", c.image, 0);
            for (int frame = 0; frame < 3; ++frame)
                EXPECT_EQ(Drawn(w), std::string(c.image) == "red" ? kRed : 0xFFFFFFFFu);
            text = log.Text();
        }
        Mgr().ClearWidgets();
        const size_t at = text.find("Picture \"");
        if (!*c.warning) {
            EXPECT_EQ(at, std::string::npos) << text;
            continue;
        }
        EXPECT_EQ(text.find(std::string(c.warning) + c.reason), at) << text;
        EXPECT_EQ(text.find("Picture \"", at + 1), std::string::npos) << "named more than once: " << text;
    }
}

TEST_F(BitmapWidgetOnTheCache, AnImageTheCacheDropsIsLoadedAgain)
{
    WritePng("pic.png", {kRed});
    hxBitmapWidget* w = Make();
    w->SetPropertyTextByName("Image", "pic.png", 0);
    EXPECT_EQ(Drawn(w), kRed);
    // Released by name: the file changed meanwhile, so the draw shows the new contents.
    WritePng("pic.png", {kGreen});
    cache->ReleaseImage("PIC.PNG");
    EXPECT_EQ(Drawn(w), kGreen);
    EXPECT_NE(cache->FindEntry("pic.png"), nullptr);

    // Trimmed: two pictures of 2 MB each over a budget of 1 MB, drawn in game state 1; in
    // state 2 both go, and the next draw loads the widget's again.
    WritePng("big.png", {kBlue}, 512);
    WritePng("other.png", {kRed}, 512);
    w->image = "big.png";
    cache->SetGameState(1);
    EXPECT_EQ(Drawn(w), kBlue);
    ASSERT_NE(cache->GetImage("other.png"), nullptr);
    cache->SetBudgetMegabytes(1);
    cache->SetGameState(2);
    WritePng("big.png", {kGreen}, 512);
    cache->TrimCache();
    ASSERT_EQ(cache->FindEntry("big.png"), nullptr);
    EXPECT_EQ(Drawn(w), kGreen);
    EXPECT_NE(cache->FindEntry("big.png"), nullptr);
}

} // namespace

#include "studio/hxScreen.h"

namespace {

// The screen's fill leaves out its largest opaque child's picture; the search follows the
// children as they come and go (a deleted one is never looked at again).
TEST_F(BitmapWidgetOnTheCache, TheScreensFillLeavesOutItsLargestOpaqueChildAsChildrenComeAndGo)
{
    WritePng("wall.png", {kRed});
    auto* screen = dynamic_cast<hxScreen*>(Mgr().CreateWidget("Screen", "Screen", nullptr, ""));
    ASSERT_NE(screen, nullptr);
    auto makeWall = [&](const std::string& name, int w, int h) {
        hxWidget* wall = Mgr().CreateWidget("Bitmap", name.c_str(), screen, "");
        wall->SetPropertyTextByName("Image", "wall.png", 0);
        wall->SetPropertyTextByName("Width", std::to_string(w), 0);
        wall->SetPropertyTextByName("Height", std::to_string(h), 0);
        return wall->GetFwWidget();
    };
    Fw::MemoryImage out;
    out.Allocate(screen->width, screen->height);
    auto search = [&](Fw::DrawnQuad& cover) {
        Fw::Graphics g(&out);
        g.clipRect = Fw::Rect(0, 0, screen->width, screen->height);
        return screen->DrawFindingCover(g, cover);
    };
    Fw::DrawnQuad cover;
    Fw::Widget* small = makeWall("small", screen->width / 2, screen->height / 2 + 10);
    EXPECT_EQ(search(cover), small);
    EXPECT_EQ(cover.Interior().width, screen->width / 2 - 1);
    Fw::Widget* large = makeWall("large", screen->width, screen->height);
    EXPECT_EQ(search(cover), large);
    Mgr().DeleteWidget("large");
    EXPECT_EQ(search(cover), small);
    Mgr().DeleteWidget("small");
    EXPECT_EQ(search(cover), nullptr);
    EXPECT_TRUE(cover.Interior().IsEmpty());
    // Nothing left out: the whole screen takes the screen's colour.
    EXPECT_EQ(out.GetPixels()[size_t(screen->width) * 10 + 10], 0xFF000000u);
}

} // namespace
