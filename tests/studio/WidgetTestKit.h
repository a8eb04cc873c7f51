/*
 * Lets tests check a widget by the drawing calls it makes instead of by pixels. A widget asks
 * TestResources for images, masks and fonts by name, then draws through an Fw::Graphics laid over
 * a RecordingImage, whose overrides append to one list in call order. FixedFont adds its texts to
 * that same list when it has a sink, so text and images can be checked against each other.
 * WidgetTest ties these together and takes them down in a fixed order.
 */
#pragma once
// What the widget tests draw onto and load from: a destination image that records every
// drawing call, a resource source with images, masks and fonts made in memory, and a font
// whose characters are all ten pixels wide.
#include "files/HitMask.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "studio/hxWidgetResources.h"
#include "tests/studio/StudioTestSupport.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace widgettest {

// Which fields mean something depends on kind: source stays default for fills, lines, triangles
// and texts, and mode stays 0 for texts.
struct DrawCall {
    std::string kind; // "fill", "stretch", "rotated", "matrix", "at", "triangles", "line", "text"
    Fw::Rect dest;
    Fw::Rect source;
    Fw::Color color;
    int mode = 0;
    int triangles = 0;
    std::string text;

    DrawCall(std::string k, Fw::Rect d, Fw::Rect s, Fw::Color c, int m = 0)
        : kind(std::move(k)), dest(d), source(s), color(c), mode(m)
    {
    }
};

class RecordingImage : public Fw::Image {
public:
    std::vector<DrawCall> calls;
    RecordingImage()
    {
        width = 2000;
        height = 1000;
    }
    // Returns copies in drawing order. A misspelt kind gives an empty list, just as if nothing had
    // been drawn.
    std::vector<DrawCall> Of(const std::string& kind) const
    {
        std::vector<DrawCall> out;
        for (const DrawCall& c : calls)
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }
    void FillRect(const Fw::Rect& r, const Fw::Color& c, int mode) override { calls.push_back({"fill", r, {}, c, mode}); }
    void DrawLine(double x1, double y1, double x2, double y2, const Fw::Color& c, int mode) override
    {
        // The rectangle's width and height hold the end point, not an extent: a line from (10.7,
        // 5) to (30.2, 5) is recorded as (10, 5, 30, 5).
        calls.push_back({"line", Fw::Rect(int(x1), int(y1), int(x2), int(y2)), {}, c, mode});
    }
    void BlitImageF(Fw::Image&, float x, float y, const Fw::Rect& s, const Fw::Rect&, const Fw::Color& c, int mode) override
    {
        // The casts cut towards zero, so x = 12.9 is recorded as 12 and x = -0.5 as 0.
        calls.push_back({"at", Fw::Rect(int(x), int(y), s.width, s.height), s, c, mode});
    }
    void BlitImage(Fw::Image&, int x, int y, const Fw::Rect& s, const Fw::Color& c, int mode) override
    {
        calls.push_back({"at", Fw::Rect(x, y, s.width, s.height), s, c, mode});
    }
    void BlitImageRotated(Fw::Image&, float x, float y, const Fw::Rect& s, const Fw::Rect&, const Fw::Color& c,
                          int mode, double, float, float) override
    {
        // The trailing double and floats are dropped and dest keeps the source's size, so two
        // different rotations at one position record the same call.
        calls.push_back({"rotated", Fw::Rect(int(x), int(y), s.width, s.height), s, c, mode});
    }
    void BlitImageStretched(Fw::Image&, const Fw::Rect& d, const Fw::Rect& s, const Fw::Rect&, const Fw::Color& c,
                            int mode, bool) override
    {
        calls.push_back({"stretch", d, s, c, mode});
    }
    void BlitImageStretchedFlipped(Fw::Image&, const Fw::Rect& d, const Fw::Rect& s, const Fw::Rect&,
                                   const Fw::Color& c, int mode, bool) override
    {
        // Shares its kind with the unflipped stretch, so a test cannot tell the two apart.
        calls.push_back({"stretch", d, s, c, mode});
    }
    void BlitImageMatrix(Fw::Image&, float x, float y, const Fw::Matrix3x3&, const Fw::Rect&, const Fw::Color& c,
                         int mode, const Fw::Rect& s, bool) override
    {
        calls.push_back({"matrix", Fw::Rect(int(x), int(y), 0, 0), s, c, mode});
    }
    void BlitTriangles(Fw::Image&, const Fw::TexturedVertex*, int count, const Fw::Rect&, const Fw::Color& c,
                       int mode, float, float, bool) override
    {
        DrawCall call{"triangles", {}, {}, c, mode};
        call.triangles = count;
        calls.push_back(call);
    }
};

// Every character is ten pixels wide; drawn texts are recorded on the destination.
class FixedFont : public Fw::Font {
public:
    // The sink is not owned and must outlive its use here. With null the font still measures but
    // records nothing.
    explicit FixedFont(RecordingImage* sink = nullptr) : m_sink(sink)
    {
        height = 20;
        ascent = 16;
    }
    // Counts bytes: "abc" measures 30, and a two-byte UTF-8 character measures 20.
    int MeasureText(const std::string& text) override { return 10 * int(text.size()); }
    void DrawText(Fw::Graphics&, int x, int y, float, const std::string& text, const Fw::Color& color,
                  const Fw::Rect&) override
    {
        if (m_sink) {
            DrawCall c{"text", Fw::Rect(x, y, 0, 0), {}, color};
            c.text = text;
            m_sink->calls.push_back(c);
        }
    }
    // The copy keeps the sink pointer, so texts drawn with a clone land in the same list.
    Fw::Font* Clone() override { return new FixedFont(*this); }
    void SetSink(RecordingImage* sink) { m_sink = sink; }

private:
    RecordingImage* m_sink;
};

class TestResources : public hxWidgetResources {
public:
    std::map<std::string, std::unique_ptr<Fw::MemoryImage>> images;
    std::map<std::string, std::unique_ptr<HitMask>> masks;
    // Not owned, unlike images and masks: the test keeps each font alive.
    std::map<std::string, Fw::Font*> fonts;
    std::vector<std::pair<std::string, int>> requests; // name, frame
    unsigned videoSteps = 0;
    // Counts down on each GetImage call, whatever the name: set to 2, the next two calls raise
    // videoSteps and the third leaves it alone.
    int pendingVideoSteps = 0; // requests that still step the video

    TestResources() { hxSetWidgetResources(this); }
    ~TestResources() override { hxSetWidgetResources(nullptr); }

    // Sets only the size and writes no pixels. Adding the same name again destroys the earlier
    // image, leaving pointers to it dangling.
    Fw::MemoryImage* AddImage(const std::string& name, int w, int h)
    {
        auto img = std::make_unique<Fw::MemoryImage>();
        img->width = w;
        img->height = h;
        Fw::MemoryImage* p = img.get();
        images[name] = std::move(img);
        return p;
    }
    // A mask whose bits are set where pred(x, y) holds.
    template <class Pred>
    void AddMask(const std::string& name, int w, int h, Pred pred)
    {
        auto m = std::make_unique<HitMask>();
        CreateFilledHitMask(w, h, m.get());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!pred(x, y))
                    m->bits[size_t(y * m->bytesPerRow + x / 8)] &= uint8_t(~(1u << (x & 7)));
        // Bits are only ever cleared, so the mask has to start filled. The lowest bit is the
        // leftmost pixel: x = 10 is bit 2 of the row's byte 1.
        masks[name] = std::move(m);
    }

    Fw::Image* GetImage(const std::string& name, int frame, const hxChromaKeyParams*) override
    {
        // Logged before the lookup, so names that are not found appear too.
        requests.emplace_back(name, frame);
        if (pendingVideoSteps > 0) {
            --pendingVideoSteps;
            ++videoSteps;
        }
        auto it = images.find(name);
        return it == images.end() ? nullptr : it->second.get();
    }
    HitMask* GetHitMask(const std::string& name) override
    {
        auto it = masks.find(name);
        return it == masks.end() ? nullptr : it->second.get();
    }
    Fw::Font* GetFont(const std::string& name) override
    {
        auto it = fonts.find(name);
        return it == fonts.end() ? nullptr : it->second;
    }
    unsigned GetVideoStepCount() override { return videoSteps; }
};

// The studio fixture with a recording destination and in-memory resources.
class WidgetTest : public studiotest::StudioTest {
protected:
    TestResources res;
    RecordingImage dest;
    FixedFont font{&dest};

    // Images made here belong to the application, which goes in the base's TearDown.
    void TearDown() override
    {
        // Widgets go first because they may still point at the images cleared next.
        Mgr().ClearWidgets();
        res.images.clear();
        StudioTest::TearDown();
    }

    template <class W>
    W* Make(const char* className, const char* name, const char* layoutPath = "")
    {
        // Null when the widget made is not a W, so check the result before using it.
        return dynamic_cast<W*>(Mgr().CreateWidget(className, name, nullptr, layoutPath));
    }
    // Draws the widget as the tree would: translated to its position, clipped to the screen.
    void Draw(Fw::Widget* w)
    {
        // Calls add to those already in dest; clear dest.calls between draws to look at one alone.
        Fw::Graphics g(&dest);
        g.clipRect = Fw::Rect(0, 0, dest.width, dest.height);
        g.translateX = w->x;
        g.translateY = w->y;
        w->Draw(g);
    }
};

} // namespace widgettest
