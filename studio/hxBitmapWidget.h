#pragma once
// The studio image widget ("Bitmap"): an image of the resource cache or a video, tinted,
// scaled, rotated about a pivot, cut from a sheet of tile frames with cross-fades, or
// stretched over a distorted quad; clicks tested against a hit mask; a hover image and a
// hover animation; mouse events turned into named callbacks.
#include "app/Widget.h"
#include "graphics/Transform2D.h"
#include "studio/hxDistortionQuad.h"
#include "studio/hxWidgetEx.h"
#include "studio/hxWidgetResources.h"

#include <array>
#include <string>
#include <vector>

struct hxChromaKeyParams;

// Editor drag of a distortion corner: int x, int y in the parent's coordinates.
constexpr int kMsgDragCorner = 50;

class hxBitmapWidget : public hxWidgetEx<Fw::Widget> {
public:
    static constexpr int kPropertyCount = 51;
    static const hxPropertyInfo kProperties[];

    explicit hxBitmapWidget(const hxCreateInfo& info);
    ~hxBitmapWidget() override;

    bool HitTest(int x, int y) override;
    bool HasClickAction() override { return !onClick.empty(); }
    void DrawContent(Fw::Graphics& g) override;
    void OnClick(int x, int y, int button, int clicks) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseDrag(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseUp(int x, int y, int button, int clicks) override;
    void GetPropertyText(int i, std::string& out) override;
    void SetPropertyText(int i, const std::string& text, int flags) override;
    int HandleMessage(const hxMessage* message, int flags, const char* name) override;
    void UpdateVideoFrame() override;

    // The names requested from the cache, with the language suffix when LangDependent.
    std::string GetImageName() const;
    std::string GetHoverImageName() const;

    // The destination pixels the next draw of this widget certainly covers with opaque
    // pixels when its parent draws it with `parent`'s state (empty when it cannot tell).
    Fw::Rect OpaqueCover(const Fw::Graphics& parent);
    // Where that draw lands when it paints every pixel it reaches opaquely (empty otherwise),
    // the walk's flag word (before the widget's own modifier) being `walkFlags`.
    Fw::DrawnQuad OpaqueQuad(const Fw::Graphics& parent, int walkFlags = Fw::kWidgetFlagsDefault);
    // A plain picture without children of its own draws nothing but its quad.
    bool DrawsOnlyWithin(const Fw::Graphics& parent, int walkFlags, const Fw::DrawnQuad& cover) override;

    bool IsDistorted() const { return hxDistortion::IsDistorted(distortion); }
    hxDistortion::Quad ComputeDistortionQuad();
    bool MapToQuad(int x, int y, int maskW, int maskH, int* maskX, int* maskY);
    void DragDistortionCorner(const hxMessage* message);
    void SetDistortionCorner(int corner, float px, float py);

    // ---- properties (the framework widget holds position, size, z-order, visibility,
    // mouse visibility and offsets) ----
    Fw::Color colour = Fw::Color::White;
    std::string image, hoverImage, maskImage;
    std::string onClick, onMouseEnter, onMouseLeave, onMouseDrag, onMouseMove, onMouseUp;
    bool additive = false;
    float rotate = 0;
    float scale = 1.0f;
    int tileCount = 1;
    float tileIndex = 0;
    int tileLineCount = 0;
    std::string tileList;
    std::string hoverAnimation;
    int hoverStartFrame = 0;
    int hoverEndFrame = 0;
    int generateTileFrames = 0;
    bool langDependent = false;
    float pointerX = 0, pointerY = 0;
    float animScale = 1.0f;
    Fw::Color animColor = Fw::Color::White;
    bool noClipping = false;
    std::array<float, 8> distortion{};
    Fw::Color chromaKeyColor = Fw::Color::FromARGB(0x00ff00ff);
    float chromaKeyThreshold = 0.5f;
    float chromaKeyAlphaAdjust = 1.0f;
    bool alphaAtRight = false;
    float rotateX = 0, rotateY = 0;

    std::vector<int> frameList;
    int shownListFrame = -1; // the frame a frame list chose in the last draw

private:
    // The picture the next draw shows: the hover image while the mouse is over, else the image.
    Fw::Image* ShownImage();
    bool DrawsPlain(float zoom) const;
    Fw::Transform2D PlainTransform(int imageWidth, int imageHeight) const;
    void AutoSize(int flags);
    void FillChroma(hxChromaKeyParams* params) const;
    // The state, image, transform and source rectangle of the next draw where it is one
    // picture (a whole image, or with `plainOnly` false also one frame of a sheet, zoomed or
    // scaled) drawn once through a matrix as the parent's walk reaches it with `walkFlags`;
    // `g` comes in with the parent's state (false otherwise).
    bool AxisDrawOf(int walkFlags, bool plainOnly, Fw::Graphics& g, Fw::Image*& img, Fw::Transform2D& t,
                    Fw::Rect& source);
    void DrawFrame(Fw::Graphics& g, Fw::Image* img, const Fw::Rect& source, Fw::Transform2D& transform,
                   bool distorted, const Fw::Rect& localClip);
    // The part of the graphics clip on the widget, in widget coordinates.
    Fw::Rect OwnClip(const Fw::Graphics& g) const;
    // The frame pick and cross-fade of a sheet of tile frames (or a rotated or zoomed image).
    void DrawTileFrames(Fw::Graphics& g, Fw::Image* img, const Fw::Color& c, float zoom, bool distorted,
                        const Fw::Rect& localClip);
    // Scale, rotation about the pivot and placement of one frame of an image of that size.
    Fw::Transform2D TileTransform(int imageWidth, int imageHeight, float zoom) const;
    // The editor's frame number, pivot and pointer crosses and distortion outline.
    void DrawEditorMarks(Fw::Graphics& g, bool distorted);

    // Warns once for each picture, widget and layout when the picture cannot be found or
    // read (the widget then draws a plain panel of its colour).
    void NameMissingPicture();

    hxKeptImage m_keptImage; // the last request's entry, so that a draw need not look it up by name
    std::string m_layoutPath; // the layout that made the widget, for the warning above
};
