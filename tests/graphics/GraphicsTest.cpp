/*
 * Runs a drawing context against a destination and a font that only write down the calls they
 * receive, so results are checked as numbers and not as pixels. A test sizes a RecordingImage,
 * hands it to Graphics, sets the context's public state and draws; Graphics translates, scales,
 * clips and picks a blit, and the matching override appends a record. Text goes to TestFont
 * instead, which keeps its own list. Records are read by index, so tests that draw several times
 * clear the list between steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"

namespace {

using Fw::Color;
using Fw::Graphics;
using Fw::Image;
using Fw::Rect;

// Records the drawing calls the context makes on its destination.
class RecordingImage : public Image {
public:
    // The overrides fill this by position, so the order of the members must match their brace
    // lists; moving a field would put values in the wrong place. Members left out of a list keep
    // their defaults.
    struct Call {
        std::string op;
        Rect rect;   // fill rect, destination rect, or (x, y, 0, 0)
        Rect src;    // source rect of blits
        Color color;
        int mode = 0;
        // The meaning depends on op: a line uses all four as x1, y1, x2, y2, while a fast stretch
        // sets only a, to 1.
        double a = 0, b = 0, c = 0, d = 0; // line end points, float positions, angle
    };
    std::vector<Call> calls;

    // Sets the inherited size, from which a new Graphics takes its first clip rectangle.
    RecordingImage(int w, int h)
    {
        width = w;
        height = h;
    }
    // Returns copies in drawing order, so a test can index the calls of one kind whatever else was
    // drawn between them.
    std::vector<Call> Ops(const std::string& op) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.op == op)
                out.push_back(c);
        return out;
    }

    void FillRect(const Rect& r, const Color& color, int mode) override { calls.push_back({"FillRect", r, {}, color, mode}); }
    void DrawRect(const Rect& r, const Color& color, int mode) override { calls.push_back({"DrawRect", r, {}, color, mode}); }
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int mode) override
    {
        calls.push_back({"DrawLine", {}, {}, color, mode, x1, y1, x2, y2});
    }
    void BlitImage(Image&, int x, int y, const Rect& src, const Color& color, int mode) override
    {
        calls.push_back({"BlitImage", Rect(x, y, 0, 0), src, color, mode});
    }
    void BlitImageFlipped(Image&, int x, int y, const Rect& src, const Color& color, int mode) override
    {
        calls.push_back({"BlitImageFlipped", Rect(x, y, 0, 0), src, color, mode});
    }
    void BlitImageF(Image&, float x, float y, const Rect& src, const Rect&, const Color& color, int mode) override
    {
        // The position is fractional, so it goes into a and b and rect stays empty; a test that
        // read rect here would learn nothing.
        calls.push_back({"BlitImageF", {}, src, color, mode, x, y});
    }
    void BlitImageRotated(Image&, float x, float y, const Rect& src, const Rect&, const Color& color, int mode,
                          double angle, float cx, float cy) override
    {
        // Packs the centre into the one field left: (10, 5) becomes 10005. The two parts stay
        // distinct only while cy is from 0 to below 1000.
        calls.push_back({"BlitImageRotated", {}, src, color, mode, x, y, angle, cx * 1000.0 + cy});
    }
    void BlitImageStretched(Image&, const Rect& dest, const Rect& src, const Rect&, const Color& color, int mode,
                            bool fast) override
    {
        calls.push_back({"BlitImageStretched", dest, src, color, mode, fast ? 1.0 : 0.0});
    }
    void BlitImageStretchedFlipped(Image&, const Rect& dest, const Rect& src, const Rect&, const Color& color,
                                   int mode, bool) override
    {
        calls.push_back({"BlitImageStretchedFlipped", dest, src, color, mode});
    }
    void BlitImageMatrix(Image&, float x, float y, const Fw::Matrix3x3& m, const Rect&, const Color& color, int mode,
                         const Rect& src, bool) override
    {
        // Keeps two matrix elements, enough to tell the horizontal scale (m[0]) and the horizontal
        // offset (m[2]).
        calls.push_back({"BlitImageMatrix", {}, src, color, mode, x, y, m.m[0], m.m[2]});
    }
};

// Gives the image a size but no pixels, which is enough because the recording blits never read
// their source.
Image MakeImage(int w, int h)
{
    Image img;
    img.width = w;
    img.height = h;
    return img;
}

// Characters 10 pixels wide ("i" 4); records what it draws.
class TestFont : public Fw::Font {
public:
    struct Drawn {
        int x, y;
        std::string text;
        Color color;
    };
    std::vector<Drawn> drawn;

    TestFont()
    {
        ascent = 12;
        height = 16;
    }
    int MeasureText(const std::string& text) override
    {
        int w = 0;
        for (char c : text)
            w += c == 'i' ? 4 : 10;
        return w;
    }
    void DrawText(Graphics&, int x, int y, float, const std::string& text, const Color& color, const Rect&) override
    {
        // Empty runs leave no record, so a blank wrapped line can be seen only in the returned
        // height.
        if (!text.empty())
            drawn.push_back({x, y, text, color});
    }
    // The copy is allocated with new and takes along the records made so far.
    Fw::Font* Clone() override { return new TestFont(*this); }
};

TEST(Graphics, DefaultsAndStateStack)
{
    RecordingImage img(64, 32);
    Graphics g(&img);
    EXPECT_EQ(g.clipRect, Rect(0, 0, 64, 32));
    EXPECT_EQ(g.color, Color(0, 0, 0, 255));
    EXPECT_TRUE(g.colorEscapes);
    EXPECT_FALSE(g.is3D);

    g.RestoreState(); // nothing saved: unchanged
    EXPECT_EQ(g.clipRect, Rect(0, 0, 64, 32));

    g.SaveState();
    g.translateX = 5;
    g.color = Color(1, 2, 3);
    // The clip is given in translated coordinates: x 0 becomes 5 under the translation set above.
    g.IntersectClip(0, 0, 10, 10);
    EXPECT_EQ(g.clipRect, Rect(5, 0, 10, 10));
    Graphics copy(g); // the state, not the stack
    // The copy has nothing saved, so this changes nothing and translateX stays 5; had the stack
    // been copied, it would go back to 0.
    copy.RestoreState();
    EXPECT_EQ(copy.translateX, 5.0f);
    g.RestoreState();
    EXPECT_EQ(g.translateX, 0.0f);
    EXPECT_EQ(g.clipRect, Rect(0, 0, 64, 32));
    EXPECT_EQ(g.color, Color(0, 0, 0, 255));

    Graphics nothing(nullptr); // draws into an empty image
    nothing.FillRect(0, 0, 10, 10);
    EXPECT_EQ(nothing.clipRect, Rect(0, 0, 0, 0));
}

TEST(Graphics, FillsAndLines)
{
    RecordingImage img(100, 100);
    Graphics g(&img);
    // The fraction shows that positions are cut to whole pixels after the translation is added: 10
    // + 2.7 gives 12.
    g.translateX = 2.7f;
    g.color = Color(9, 9, 9, 0);
    g.drawMode = 1;
    g.FillRect(0, 0, 5, 5);
    g.DrawRect(0, 0, 5, 5);
    EXPECT_TRUE(img.calls.empty()); // alpha 0: nothing, whatever the mode
    g.DrawLine(0, 0, 10, 0);
    ASSERT_EQ(img.Ops("DrawLine").size(), 1u); // lines do not test alpha

    img.calls.clear();
    g.color = Color(9, 9, 9, 255);
    g.FillRect(-10, 90, 20, 20);
    ASSERT_EQ(img.calls.size(), 1u);
    // The moved rectangle spans x -7 to 13 and y 90 to 110, which leaves 13 by 10 inside the
    // image.
    EXPECT_EQ(img.calls[0].rect, Rect(0, 90, 13, 10)); // int(-10 + 2.7) = -7, clipped
    EXPECT_EQ(img.calls[0].mode, 1);

    img.calls.clear();
    g.DrawRect(10, 10, 20, 20);
    ASSERT_EQ(img.calls.size(), 1u);
    EXPECT_EQ(img.calls[0].op, "DrawRect");
    EXPECT_EQ(img.calls[0].rect, Rect(12, 10, 20, 20));

    img.calls.clear();
    // The outline starts at x 82, so 18 columns remain before 100. The bottom edge lies at y 10 +
    // 20 = 30, and the left edge runs from 11 for 19 rows so that it does not cover the corners
    // twice. The right edge is wholly outside, yet its fill is still issued with an all-zero
    // rectangle.
    g.DrawRect(80, 10, 20, 20); // crosses the right edge: four clipped fills
    const auto fills = img.Ops("FillRect");
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[0].rect, Rect(82, 10, 18, 1));
    EXPECT_EQ(fills[1].rect, Rect(82, 30, 18, 1));
    EXPECT_EQ(fills[2].rect, Rect(82, 11, 1, 19));
    EXPECT_EQ(fills[3].rect, Rect(0, 0, 0, 0));
}

TEST(Graphics, ClipLine)
{
    RecordingImage img(100, 100);
    Graphics g(&img);
    // The clip covers 10 to 29 on both axes, as the far edge 30 is excluded; that is why clipped
    // ends stop at 29.
    g.clipRect = Rect(10, 10, 20, 20);
    struct Case {
        double x1, y1, x2, y2;
        bool kept;
        double ex1, ey1, ex2, ey2;
    };
    const Case cases[] = {
        {0, 20, 40, 20, true, 10, 20, 29, 20},
        {40, 0, 0, 40, true, 29, 11, 11, 29},
        {0, 0, 5, 50, false, 0, 0, 0, 0},
        {15, 12, 20, 14, true, 15, 12, 20, 14},
        {12, 0, 12, 9, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // ClipLine moves the end points in place, so it works on copies and the table keeps its
        // values for the message. After a rejected line the end points are not checked.
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        ASSERT_EQ(g.ClipLine(x1, y1, x2, y2), c.kept) << c.x1 << "," << c.y1;
        if (!c.kept)
            continue;
        EXPECT_DOUBLE_EQ(x1, c.ex1);
        EXPECT_DOUBLE_EQ(y1, c.ey1);
        EXPECT_DOUBLE_EQ(x2, c.ex2);
        EXPECT_DOUBLE_EQ(y2, c.ey2);
    }
}

TEST(Graphics, ImageDrawsClipAndScale)
{
    RecordingImage img(200, 200);
    Image src = MakeImage(10, 10);
    Graphics g(&img);
    g.clipRect = Rect(0, 0, 115, 200);
    g.DrawImageAt(&src, 108, 5);
    ASSERT_EQ(img.calls.size(), 1u);
    EXPECT_EQ(img.calls[0].op, "BlitImage");
    EXPECT_EQ(img.calls[0].rect, Rect(108, 5, 0, 0));
    // Columns 108 to 114 lie inside the clip, so 7 of the 10 source columns remain.
    EXPECT_EQ(img.calls[0].src, Rect(0, 0, 7, 10));
    EXPECT_EQ(img.calls[0].color, Color::White); // not colourising

    img.calls.clear();
    g.DrawImageFlipped(&src, -3, 0, Rect(0, 0, 10, 10)); // clipping the left drops the right of the source
    ASSERT_EQ(img.calls.size(), 1u);
    // Three columns are lost on the left of the destination, but the source still starts at 0; an
    // unflipped draw would start at 3.
    EXPECT_EQ(img.calls[0].src, Rect(0, 0, 7, 10));
    EXPECT_EQ(img.calls[0].rect, Rect(0, 0, 0, 0));

    img.calls.clear();
    // The region ends at 5 + 6 = 11 in an image 10 wide; the whole draw is dropped, not trimmed to
    // fit.
    g.DrawImageRegionAt(&src, 0, 0, Rect(5, 0, 6, 10)); // past the image: nothing
    EXPECT_TRUE(img.calls.empty());

    // Scale 2 about (100, 100): a 10 x 10 image at (110, 110) covers (120, 120, 20, 20).
    g.clipRect = Rect(0, 0, 200, 200);
    g.scaleX = g.scaleY = 2.0f;
    g.scaleOriginX = g.scaleOriginY = 100.0f;
    // With this set the context's colour reaches the blit in place of white, and fastStretch below
    // arrives as the fast flag recorded in a.
    g.colorizeImages = true;
    g.color = Color(1, 2, 3, 4);
    g.fastStretch = true;
    g.DrawImageAt(&src, 110, 110);
    ASSERT_EQ(img.calls.size(), 1u);
    EXPECT_EQ(img.calls[0].op, "BlitImageStretched");
    EXPECT_EQ(img.calls[0].rect, Rect(120, 120, 20, 20));
    EXPECT_EQ(img.calls[0].src, Rect(0, 0, 10, 10));
    EXPECT_EQ(img.calls[0].color, Color(1, 2, 3, 4));
    EXPECT_EQ(img.calls[0].a, 1.0);
}

TEST(Graphics, TransformSimpleFormsUseTheDirectBlits)
{
    RecordingImage img(200, 200);
    Image src = MakeImage(20, 10);
    Graphics g(&img);
    const Rect s(0, 0, 20, 10);

    Fw::Transform2D mirror;
    mirror.Reset();
    mirror.Scale(-1, 1);
    g.DrawImageWithTransform(&src, mirror, s, 50, 50);
    ASSERT_EQ(img.calls.size(), 1u);
    EXPECT_EQ(img.calls[0].op, "BlitImageFlipped");
    // The given point is the centre of the image: 50 - 20 / 2 = 40 and 50 - 10 / 2 = 45.
    EXPECT_EQ(img.calls[0].rect, Rect(40, 45, 0, 0));

    img.calls.clear();
    Fw::Transform2D rot;
    rot.Reset();
    rot.RotateDegrees(90);
    g.DrawImageWithTransform(&src, rot, s, 50, 50);
    ASSERT_EQ(img.calls.size(), 1u);
    EXPECT_EQ(img.calls[0].op, "BlitImageRotated");
    // The float blits take the same top left corner with half a pixel added: 40 + 0.5 and 45 +
    // 0.5.
    EXPECT_FLOAT_EQ(float(img.calls[0].a), 40.5f);
    EXPECT_FLOAT_EQ(float(img.calls[0].b), 45.5f);
    EXPECT_NEAR(img.calls[0].c, 1.5707963, 1e-6);
    // The rotation centre is the middle of the 20 x 10 source, (10, 5), packed as the recorder
    // does it.
    EXPECT_DOUBLE_EQ(img.calls[0].d, 10 * 1000.0 + 5);

    img.calls.clear();
    Fw::Transform2D plain;
    plain.Reset();
    plain.Translate(3, 4);
    g.DrawImageWithTransform(&src, plain, s, 50, 50);
    ASSERT_EQ(img.calls.size(), 1u);
    EXPECT_EQ(img.calls[0].op, "BlitImageF");
    // The transform's translation is added to the centred corner: 40 + 3 + 0.5, and 45 + 4 + 0.5
    // below.
    EXPECT_FLOAT_EQ(float(img.calls[0].a), 43.5f);
    EXPECT_FLOAT_EQ(float(img.calls[0].b), 49.5f);

    img.calls.clear();
    Fw::Transform2D complex;
    complex.Reset();
    complex.Translate(1, 0);
    complex.Scale(2, 2);
    g.DrawImageWithTransform(&src, complex, s, 50, 50);
    ASSERT_EQ(img.calls.size(), 1u);
    EXPECT_EQ(img.calls[0].op, "BlitImageMatrix");
    EXPECT_FLOAT_EQ(float(img.calls[0].c), 2.0f); // m00
    // The translation of 1 is doubled by the later scale; in the other order this would be 1.
    EXPECT_FLOAT_EQ(float(img.calls[0].d), 2.0f); // m02: translation then scale
}

TEST(Graphics, TiledFrameCutsTheLastTileAtTheClip)
{
    // A 30 x 30 source into 105 x 70: 10 x 10 corners, top edge in 9 tiles of 10, the last cut to 5.
    RecordingImage img(200, 100);
    Image src = MakeImage(30, 30);
    Graphics g(&img);
    g.DrawTiledFrame(Rect(0, 0, 105, 70), &src);
    std::vector<RecordingImage::Call> top;
    int corners = 0, centre = 0;
    for (const auto& c : img.Ops("BlitImage")) {
        // Pieces are told apart by their source corner: x 10, y 0 is the top edge. A tile cut on
        // its right keeps that corner, so the short last one is counted too.
        if (c.src.y == 0 && c.src.x == 10)
            top.push_back(c);
        if ((c.src.x == 0 || c.src.x == 20) && (c.src.y == 0 || c.src.y == 20))
            ++corners;
        if (c.src.x == 10 && c.src.y == 10)
            ++centre;
    }
    EXPECT_EQ(corners, 4);
    ASSERT_EQ(top.size(), 9u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(top[i].src.width, 10) << i;
    EXPECT_EQ(top[8].src.width, 5);
    // The left corner takes 10 and eight full tiles take 80, so the ninth starts at 90 and has 5
    // left before the right corner at 95.
    EXPECT_EQ(top[8].rect.x, 90);
    // The space between the corners is 85 by 50: nine columns, the last one cut, and five rows.
    EXPECT_EQ(centre, 9 * 5);
}

TEST(GraphicsText, ColourEscapes)
{
    RecordingImage img(300, 50);
    TestFont font;
    Graphics g(&img);
    g.font = &font;
    g.color = Color(0, 0, 255, 200);
    // The three letters are drawn as separate runs, each starting where the measured width of the
    // last one ends. Escapes add no width, an escape colour keeps the context's alpha of 200, and
    // oldclr brings back the colour from before the escape.
    EXPECT_EQ(g.DrawTextLine("a^FF0000^b^oldclr^c", 10, 20, 0, 0, -1, true), 30);
    ASSERT_EQ(font.drawn.size(), 3u);
    EXPECT_EQ(font.drawn[0].x, 10);
    EXPECT_EQ(font.drawn[0].color, Color(0, 0, 255, 200));
    EXPECT_EQ(font.drawn[1].x, 20);
    EXPECT_EQ(font.drawn[1].text, "b");
    EXPECT_EQ(font.drawn[1].color, Color(255, 0, 0, 200));
    EXPECT_EQ(font.drawn[2].x, 30);
    EXPECT_EQ(font.drawn[2].color, Color(0, 0, 255, 200));

    struct Case {
        std::string text;
        bool escapes;
        std::string drawn;
        int width;
    };
    // A doubled caret draws one caret; an escape that is never closed drops the rest of the text;
    // with escapes off all 8 characters count, 80 in total; and digits that are not hexadecimal
    // are still swallowed, leaving two "i" of 4 each.
    const Case cases[] = {
        {"a^^b", true, "a^b", 30},
        {"x^12", true, "x", 10},
        {"^FF0000^", false, "^FF0000^", 80},
        {"i^zz0000^i", true, "ii", 8},
    };
    for (const Case& c : cases) {
        font.drawn.clear();
        g.colorEscapes = c.escapes;
        EXPECT_EQ(g.DrawTextLine(c.text, 0, 0, 0, 0, -1, true), c.width) << c.text;
        // Runs are joined first, so the check does not depend on where the text was split.
        std::string all;
        for (const auto& d : font.drawn)
            all += d.text;
        EXPECT_EQ(all, c.drawn) << c.text;
    }
    // A colour set by an escape stays in the context.
    g.colorEscapes = true;
    g.color = Color(1, 1, 1, 77);
    g.DrawTextLine("a^00FF00^b", 0, 0, 0, 0, -1, true);
    EXPECT_EQ(g.color, Color(0, 255, 0, 77));
    // Measuring leaves the colour alone.
    g.DrawTextLine("a^0000FF^b", 0, 0, 0, 0, -1, false);
    EXPECT_EQ(g.color, Color(0, 255, 0, 77));
}

TEST(GraphicsText, Justification)
{
    RecordingImage img(300, 50);
    TestFont font;
    Graphics g(&img);
    g.font = &font;
    struct Case {
        int justification;
        int x;
    };
    // Centring adds (100 - 40) / 2 = 30 to x 7, while -1 and 2 leave x as given. The returned
    // width is 40 in each case.
    for (const Case& c : {Case{1, 54 + 7}, Case{0, 30 + 7}, Case{-1, 7}, Case{2, 7}}) {
        font.drawn.clear();
        EXPECT_EQ(g.DrawTextLine("abcd", 7, 0, 0, 100, c.justification, true), 40);
        ASSERT_EQ(font.drawn.size(), 1u);
        EXPECT_EQ(font.drawn[0].x, c.x) << c.justification;
    }
}

TEST(GraphicsText, WordWrap)
{
    RecordingImage img(300, 300);
    TestFont font;
    Graphics g(&img);
    g.font = &font;
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> lines;
        int height;
    };
    const std::vector<Case> cases = {
        {"abcdefgh", 35, {"abc", "def", "gh"}, 48},     // broken inside the word
        {"abcdef", 5, {"a", "b", "c", "d", "e", "f"}, 96}, // at least one character a line
        {"ab cd", 35, {"ab", "cd"}, 32},
        {"ab  cd", 25, {"ab", "cd"}, 32},               // both blanks skipped at the break
        {"ab  cd", 35, {"ab ", "cd"}, 32},              // the later blank is the break
        {"ab\n", 100, {"ab"}, 32},                       // a trailing newline counts one more line
        {"ab", 100, {"ab"}, 16},
        {"ab\n\ncd", 100, {"ab", "", "cd"}, 48},
    };
    for (const Case& c : cases) {
        font.drawn.clear();
        const int h = g.DrawTextWrapped(Rect(5, 7, c.width, 100), c.text);
        EXPECT_EQ(h, c.height) << c.text;
        std::vector<std::string> lines;
        for (const auto& d : font.drawn)
            lines.push_back(d.text);
        // Blank lines are in the table because they count towards the height, but the font does
        // not record them, so they are taken out before comparing.
        std::vector<std::string> expected;
        for (const auto& l : c.lines)
            if (!l.empty())
                expected.push_back(l);
        EXPECT_EQ(lines, expected) << c.text;
        if (!font.drawn.empty()) {
            EXPECT_EQ(font.drawn[0].x, 5);
            EXPECT_EQ(font.drawn[0].y, 7 + 12);
        }
        // Measuring must break lines just as drawing does, or a caller that sizes a box from it
        // would get the wrong height.
        EXPECT_EQ(g.MeasureWrappedHeight(c.width, c.text), c.height) << c.text;
    }
}

TEST(GraphicsText, WrappedTextRestoresColourAndSkipsClippedLines)
{
    RecordingImage img(300, 300);
    TestFont font;
    Graphics g(&img);
    g.font = &font;
    g.color = Color(255, 255, 255, 255);
    g.clipRect = Rect(0, 0, 300, 20);
    g.DrawTextWrapped(Rect(0, 0, 35, 100), "^FF0000^ab cd ef gh ij");
    // Unlike DrawTextLine, the wrapped form puts the colour back after an escape has changed it.
    EXPECT_EQ(g.color, Color(255, 255, 255, 255));
    // lines at y 12, 28, 44, 60, 76: those at or past 20 + 16 are not drawn (the last line always is)
    std::vector<int> ys;
    for (const auto& d : font.drawn)
        ys.push_back(d.y);
    EXPECT_EQ(ys, (std::vector<int>{12, 28, 76}));
    EXPECT_EQ(font.drawn[0].color, Color(255, 0, 0, 255));
}

// A new context has no font until one is set; text calls must then return 0 and leave the
// destination untouched.
TEST(GraphicsText, NoFontDrawsNothing)
{
    RecordingImage img(10, 10);
    Graphics g(&img);
    g.DrawText("abc", 0, 0);
    EXPECT_EQ(g.DrawTextLine("abc", 0, 0, 0, 0, -1, true), 0);
    EXPECT_EQ(g.DrawTextWrapped(Rect(0, 0, 10, 10), "abc"), 0);
    EXPECT_TRUE(img.calls.empty());
}

} // namespace
