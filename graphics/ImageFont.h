#pragma once
// The font behind all game text: glyphs drawn from the layer images of a font
// descriptor, chosen by point size, scale and tags, with per-layer colour, draw mode and
// draw order. Copies share one FontData. In languages 5 and 6 text is UTF-8 and is
// measured and drawn as 16-bit characters.
#include "graphics/ActiveFontLayer.h"
#include "graphics/Font.h"

#include <memory>
#include <string>
#include <vector>

namespace Fw {

class AppBase;
class DDImage;
class FontData;

class ImageFont : public Font {
public:
    // From a descriptor; a path below "fonts\" is read from the language's "fonts\LANG<n>\".
    ImageFont(const std::string& path, AppBase* app);
    // From a strip image and a width list; the image is referred to, not owned.
    ImageFont(DDImage* image, const std::string& widthListPath);
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int MeasureText(const std::string& text) override;
    int MeasureChar(int character) override;
    int MeasureCharPair(int character, int previousCharacter) override;
    void DrawText(Graphics& graphics, int x, int y, float angle, const std::string& text, const Color& color,
                  const Rect& clip) override;
    Font* Clone() override;

    virtual void RebuildActiveLayers();
    virtual void DrawTextNarrow(Graphics& graphics, int x, int y, float angle, const std::string& text,
                                const Color& color, const Rect& clip);
    virtual void DrawTextWide(Graphics& graphics, int x, int y, float angle, const std::string& text,
                              const Color& color, const Rect& clip);
    virtual int MeasureCharWide(char16_t character);
    virtual void SetPointSize(int size);
    virtual int GetPointSize();
    virtual void SetScale(double newScale);
    // Glyphs made smaller keep their strokes' colour and strength, which the mean of the
    // stretch pales: for a text set smaller to fit its box. Other scaling is untouched.
    void SetKeepStrokes(bool keep);
    virtual int GetDefaultPointSize();
    virtual bool AddTag(const std::string& tag);
    virtual bool RemoveTag(const std::string& tag);
    virtual bool HasTag(const std::string& tag);
    virtual std::string GetDefineText(const std::string& name);
    virtual void Prepare();

    // Languages 5 and 6 measure and draw UTF-8 text as 16-bit characters.
    static bool WideLanguage();
    // The path a descriptor is read from in the current language.
    static std::string LocalisedPath(const std::string& path);

    FontData* fontData = nullptr;
    int pointSize = 0;
    std::vector<std::string> tags;
    bool layersValid = false;
    std::vector<std::unique_ptr<ActiveFontLayer>> activeLayers;
    double scale = 1.0;
    bool keepStrokes = false;

    // Frees the layer sets kept for other sizes and scales and has the next use rebuild
    // the current one.
    void DropBuiltLayers();
    // Rescaled glyph images built by any font so far: each costs a stretch of every glyph.
    static long long GlyphBuildCount();

private:
    // What a set of active layers was built for.
    struct LayerKey {
        int pointSize = 0;
        double scale = 1.0;
        std::vector<std::string> tags;
        bool wide = false;
        bool keepStrokes = false;
        bool operator==(const LayerKey&) const = default;
    };
    struct BuiltLayers {
        LayerKey key;
        std::vector<std::unique_ptr<ActiveFontLayer>> layers;
        int ascent = 0, ascentPadding = 0, height = 0, lineSpacingOffset = 0;
    };
    // Labels sharing one font each set their own scale before drawing; the sets built for
    // the last few sizes and scales are kept so that switching back rebuilds nothing.
    static constexpr size_t kKeptLayerSets = 6;
    LayerKey CurrentKey() const;
    LayerKey m_activeKey;
    bool m_activeKeyValid = false;
    std::vector<BuiltLayers> m_keptLayers; // most recently used first
};

} // namespace Fw
