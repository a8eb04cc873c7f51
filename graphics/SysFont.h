#pragma once
// A font of the operating system drawn with GDI: the stock buttons' labels and the
// resource manager's system-font resources.
#include "graphics/Font.h"
#include "platform/gdi/Gdi.h"

#include <string>

namespace Fw {

class AppBase;

class SysFont : public Font {
public:
    // On the global application, ANSI character set, 96 dots per inch.
    SysFont(const std::string& face, int points, bool bold, bool italic, bool underline);
    // Not bold, italic or underlined, at the screen's vertical resolution.
    SysFont(AppBase* app, const std::string& face, int points, int charSet);
    // The same of a weight (100 to 900) and slant.
    SysFont(AppBase* app, const std::string& face, int points, int charSet, int weight, bool italic);
    // A new GDI font of the same description; drop shadow and double strike are not copied.
    SysFont(const SysFont& other);
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    int MeasureText(const std::string& text) override;
    // The angle is not used: system-font text is never rotated.
    void DrawText(Graphics& graphics, int x, int y, float angle, const std::string& text, const Color& color,
                  const Rect& clip) override;
    Font* Clone() override;

    // One pixel of the memory path from the text drawn on white and on black (24 colour
    // bits each): opaque where they agree, transparent where the backgrounds show, else
    // the colour and coverage that produce both.
    static uint32_t CombinePixel(uint32_t onWhite, uint32_t onBlack);

    platform::gdi::HFONT fontHandle = nullptr;
    AppBase* application = nullptr;
    bool dropShadow = false;   // a black copy one pixel right and down first
    bool doubleStrike = false; // every pass again one pixel to the right

private:
    void Create(AppBase* app, const std::string& face, int points, int weight, bool italic, bool underline,
                int charSet, bool screenResolution);
    void DrawOnSurface(Graphics& graphics, class DDImage& image, int x, int y, const std::string& text,
                       const Color& color, const Rect& clip);
    void DrawInMemory(Graphics& graphics, int x, int y, const std::string& text, const Color& color);
};

} // namespace Fw
