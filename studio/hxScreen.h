#pragma once
// hxScreen: the root widget of every scene (class "Screen"). Covers the whole application
// screen, paints the background colour, lays an overlay colour over everything, and holds
// the scene's view settings: layer widths (scrolling), per-layer parallax offsets and the
// zoom of layer 0.
#include "studio/hxWidgetEx.h"

#include <cstdint>
#include <vector>

class hxScreen : public hxWidgetEx<Fw::Widget> {
public:
    static constexpr int kPropertyCount = 43;
    static constexpr int kLayerWidthProperties = 10;

    explicit hxScreen(const hxCreateInfo& info);

    void GetPropertyText(int i, std::string& out) override;
    void SetPropertyText(int i, const std::string& text, int flags) override;

    void SetLeft(float) override;
    void SetTop(float) override;
    void ApplyPosition() override;
    void SetWidth(int) override;
    void SetHeight(int) override;
    float GetLayerOffsetX() override { return 0.0f; }
    float GetLayerOffsetY() override { return 0.0f; }
    int ReportIfInRect(const hxMessage*) override { return 0; }
    void Update() override;
    void DrawAll(Fw::ModalFlags& flags, Fw::Graphics& g) override;
    void DrawContent(Fw::Graphics& g) override;
    Fw::Widget* CoveringChild(const Fw::Graphics& g, int walkFlags, Fw::DrawnQuad& cover) override;
    Fw::Widget* NextCoveringChild(const Fw::Graphics& g, int walkFlags, const Fw::Widget* passed,
                                  Fw::DrawnQuad& cover) override;
    // DrawContent's drawing, returning the child whose opaque picture the fill left out (and
    // its quad in `cover`): what the walk's CoveringChild answers right after it, without a
    // second search.
    Fw::Widget* DrawFindingCover(Fw::Graphics& g, Fw::DrawnQuad& cover);
    void DrawOverlayContent(Fw::Graphics& g) override;

    // The view transform the application hands to every widget: the centre and zoom of
    // layer 0 and the 16 layer offsets, from the widget named "Screen" (defaults without
    // one). The game's GetScreenTransform returns this.
    static void GetScreenTransform(float* centerX, float* centerY, float* scale, float* offsetsX,
                                   float* offsetsY);
    // The same with one layer's offsets only (0 past the 16th).
    static void GetLayerTransform(unsigned layer, float* centerX, float* centerY, float* scale, float* offsetX,
                                  float* offsetY);
    // The widget named "Screen" when it is of this class (null otherwise or without a manager).
    static hxScreen* Current();

    // Whether the fill and the walk leave out what an opaque picture covers. Off, every widget
    // is drawn: the frame that the one leaving things out must equal, byte for byte.
    static bool leaveOutCovered;

    Fw::Color screenColor{0, 0, 0, 255};
    Fw::Color overlayColor{0, 0, 0, 0};
    int layerWidths[14] = {};
    float scalePointX = 0.0f;
    float scalePointY = 0.0f;
    float scale = 1.0f;
    float layerOffsetX[16] = {};
    float layerOffsetY[16] = {};

private:
    void FillScreen();
    // The child before the modal base whose opaque picture covers the most of the screen; the
    // covers after it, each the largest after the one before, are kept in m_covers.
    Fw::Widget* FindCover(const Fw::Graphics& g, int walkFlags, Fw::DrawnQuad& cover);

    // The last search's covers in the children's order, each smaller than the one before: the
    // zoomed scene under a close-up, then the close-up's own picture.
    static constexpr size_t kMaxCovers = 4;
    struct Cover {
        Fw::Widget* widget = nullptr;
        Fw::DrawnQuad quad;
        int64_t area = 0;
    };
    Cover m_covers[kMaxCovers];
    size_t m_coverCount = 0;

    // What the fill found in the walk's draw of this widget, for the walk's question that
    // follows it with the same state.
    struct FoundCover {
        bool held = false;
        Fw::Image* destination = nullptr;
        float translateX = 0, translateY = 0;
        Fw::Rect clip;
        Fw::Widget* covering = nullptr;
        Fw::DrawnQuad cover;
    };
    FoundCover m_found;
    bool m_walking = false;
    // The children in order, as of childrenChanges == m_childArrayAt: the search reads them
    // from an array, fetching the widgets ahead, rather than walking the list's nodes.
    std::vector<Fw::Widget*> m_childArray;
    uint64_t m_childArrayAt = ~uint64_t(0);
};

hxWidget* hxCreateScreen(const hxCreateInfo& info);
