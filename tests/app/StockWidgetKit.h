#pragma once
// Small doubles for the stock widget tests: a font of fixed metrics that logs what it
// draws, an image that logs the drawing it receives, and an application that counts
// cursor changes and records its button events.
#include "TestApp.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <memory>
#include <string>
#include <vector>

namespace gvtest {

// Every character 10 pixels wide except '~', which has no width; line height 20, ascent 16.
class FixedFont : public Fw::Font {
public:
    struct Drawn {
        int x, y;
        std::string text;
        Fw::Color color;
        Fw::Rect clip;
    };

    explicit FixedFont(std::shared_ptr<std::vector<Drawn>> log = std::make_shared<std::vector<Drawn>>())
        : drawn(std::move(log))
    {
        ascent = 16;
        height = 20;
    }
    int MeasureText(const std::string& text) override
    {
        int w = 0;
        for (char c : text)
            w += c == '~' ? 0 : 10;
        return w;
    }
    void DrawText(Fw::Graphics& g, int x, int y, float, const std::string& text, const Fw::Color& color,
                  const Fw::Rect& clip) override
    {
        drawn->push_back({x + int(g.translateX), y + int(g.translateY), text, color, clip});
    }
    Fw::Font* Clone() override { return new FixedFont(*this); }

    std::shared_ptr<std::vector<Drawn>> drawn;
};

// A destination that logs fills and blits (in destination pixels) instead of drawing.
class RecImage : public Fw::Image {
public:
    struct Op {
        std::string kind; // "fill", "rect", "line" or "blit"
        Fw::Rect rect;    // fill/rect area; for a blit (x, y, source width, source height)
        Fw::Color color;
        const Fw::Image* source = nullptr;
        Fw::Rect sourceRect;
    };

    RecImage(int w, int h)
    {
        width = w;
        height = h;
    }
    void FillRect(const Fw::Rect& r, const Fw::Color& c, int) override { ops.push_back({"fill", r, c, nullptr, Fw::Rect()}); }
    void DrawRect(const Fw::Rect& r, const Fw::Color& c, int) override { ops.push_back({"rect", r, c, nullptr, Fw::Rect()}); }
    void DrawLine(double x1, double y1, double x2, double y2, const Fw::Color& c, int) override
    {
        ops.push_back({"line", Fw::Rect(int(x1), int(y1), int(x2), int(y2)), c, nullptr, Fw::Rect()});
    }
    void BlitImage(Fw::Image& src, int x, int y, const Fw::Rect& s, const Fw::Color& c, int) override
    {
        ops.push_back({"blit", Fw::Rect(x, y, s.width, s.height), c, &src, s});
    }
    std::vector<Op> Of(const std::string& kind) const
    {
        std::vector<Op> out;
        for (const Op& op : ops)
            if (op.kind == kind)
                out.push_back(op);
        return out;
    }

    std::vector<Op> ops;
};

// A picture that is only a size: drawing it shows up as a blit of this source.
class SizedImage : public Fw::Image {
public:
    SizedImage(int w, int h)
    {
        width = w;
        height = h;
    }
};

class WidgetApp : public TestApp {
public:
    void OnSetCursor() override { ++cursorChanges; }
    void ButtonDepress(int id) override { depressedIds.push_back(id); }
    int cursorChanges = 0;
    std::vector<int> depressedIds;
};

} // namespace gvtest
