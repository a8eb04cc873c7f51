/*
 * Draws a picture, or cells of a tile sheet, stretched over a widget, and turns mouse events into
 * named callbacks and hover animations. Properties are addressed by their row in kProperties, and
 * both property switches depend on that order. DrawContent takes its picture from ShownImage and
 * places it with PlainTransform or, through DrawTileFrames, with TileTransform. AxisDrawOf works
 * out the same placement without drawing, for the cover tests, so a change to the clips or
 * transforms of one path must be made in the other too. Drawing, hit testing and corner dragging
 * share ComputeDistortionQuad.
 */
#include "studio/hxWidgetClasses.h"
#include "studio/hxBitmapWidget.h"
#include "studio/hxParticleSim.h"

#include "app/AppBase.h"
#include "app/WidgetManager.h"
#include "files/HitMask.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "localisation/LocTable.h"
#include "platform/Log.h"
#include "base/Utils.h"
#include "studio/hxCallbacks.h"
#include "studio/hxResourceCache.h"
#include "studio/hxTileFrames.h"
#include "studio/hxVideoImage.h"
#include "studio/hxWidgetAnimations.h"
#include "studio/hxWidgetResources.h"

#include <cctype>
#include <cmath>
#include <set>

// A row's position is the property number that GetPropertyText and SetPropertyText switch on:
// "Image" is 6, "Distortion1x" is 37. A row inserted in the middle would shift the numbers after
// it, so a new one belongs just before the null row that ends the table.
const hxPropertyInfo hxBitmapWidget::kProperties[] = {
    {"Top", kPropFloat},
    {"Left", kPropFloat},
    {"Width", kPropInt},
    {"Height", kPropInt},
    {"zOrder", kPropInt},
    {"Color", kPropColor},
    {"Image", kPropText},
    {"HoverImage", kPropText},
    {"MaskImage", kPropText},
    {"OnClickCallback", kPropText},
    {"IgnoreMouseClicks", kPropInt},
    {"AdditiveBlending", kPropInt},
    {"Visible", kPropInt},
    {"OnMouseEnterCallback", kPropText},
    {"OnMouseLeaveCallback", kPropText},
    {"Rotate", kPropFloat},
    {"Scale", kPropFloat},
    {"TileAnimFramesCount", kPropInt},
    {"TileAnimFrameIndex", kPropFloat},
    {"TileAnimFramesLineCount", kPropInt},
    {"TileAnimFramesList", kPropText},
    {"HoverAnimation", kPropText},
    {"HoverAnimationStartFrame", kPropInt},
    {"HoverAnimationEndFrame", kPropInt},
    {"GenerateTileFrames", kPropInt},
    {"LangDependent", kPropInt},
    {"Layer", kPropInt},
    {"OnMouseDragCallback", kPropText},
    {"OnMouseMoveCallback", kPropText},
    {"OnMouseUpCallback", kPropText},
    {"OffsetTop", kPropFloat},
    {"OffsetLeft", kPropFloat},
    {"PointerX", kPropFloat},
    {"PointerY", kPropFloat},
    {"AnimScale", kPropFloat},
    {"AnimColor", kPropColor},
    {"NoClipping", kPropInt},
    {"Distortion1x", kPropText},
    {"Distortion1y", kPropText},
    {"Distortion2x", kPropText},
    {"Distortion2y", kPropText},
    {"Distortion3x", kPropText},
    {"Distortion3y", kPropText},
    {"Distortion4x", kPropText},
    {"Distortion4y", kPropText},
    {"ChromaKeyColor", kPropColor},
    {"ChromaKeyThreshold", kPropFloat},
    {"ChromaKeyAlphaAdjust", kPropFloat},
    {"RotateX", kPropFloat},
    {"RotateY", kPropFloat},
    {"AlphaChannelIsAtRight", kPropFloat},
    {nullptr, 0},
};

namespace {

std::string Upper(std::string s)
{
    // The cast matters: toupper is undefined for negative values, which a plain char above 127 can
    // be.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsVideoName(const std::string& name)
{
    // Finds the extension in any letter case and anywhere in the name, so "intro.ogg" is a video.
    return Upper(name).find(".OGG") != std::string::npos;
}

const Fw::Rect kNoClip(-10000, -10000, 20000, 20000);

} // namespace

hxBitmapWidget::hxBitmapWidget(const hxCreateInfo& info)
    : hxWidgetEx<Fw::Widget>(kProperties, info), m_layoutPath(info.layoutPath)
{
    zOrder = 1;
    // Brings the widget to 0, 0, 100, 100 if the base class left it elsewhere. The area under the
    // cursor may have changed with it, so the manager looks again at what the mouse is over.
    if (x != 0 || y != 0 || width != 100 || height != 100) {
        Resize(0, 0, 100, 100);
        if (manager)
            manager->RefreshMouseOver();
    }
}

hxBitmapWidget::~hxBitmapWidget() = default;

std::string hxBitmapWidget::GetImageName() const
{
    const int language = gLocTable.language;
    if (!langDependent || language == 0)
        return image;
    // A video gets the language before its extension, a picture at its end. With language 2,
    // "intro.ogg" becomes "intro_L2.OGG" and "door" becomes "door_L2". Language 0 uses the plain
    // name.
    if (IsVideoName(image) && image.size() >= 4)
        return image.substr(0, image.size() - 4) + "_L" + std::to_string(language) + ".OGG";
    return image + "_L" + std::to_string(language);
}

std::string hxBitmapWidget::GetHoverImageName() const
{
    const int language = gLocTable.language;
    if (!langDependent || language == 0)
        return hoverImage;
    return hoverImage + "_L" + std::to_string(language);
}

// Fills the parameters whether or not a key is in use; the callers decide whether to pass them on.
void hxBitmapWidget::FillChroma(hxChromaKeyParams* p) const
{
    p->red = chromaKeyColor.red;
    p->green = chromaKeyColor.green;
    p->blue = chromaKeyColor.blue;
    p->alpha = chromaKeyColor.alpha;
    p->threshold = chromaKeyThreshold;
    p->alphaAdjust = chromaKeyAlphaAdjust;
    p->alphaAtRight = alphaAtRight ? 1 : 0;
}

void hxBitmapWidget::AutoSize(int flags)
{
    const std::string name = GetImageName();
    // Outside the editor a hidden video is not requested, so it is not opened before it is shown.
    if (!hxDetail::EditorMode() && !visible && IsVideoName(name))
        return;
    // The request comes before the flag test, so a call without kPropFlagAutoSize still loads the
    // image. Showing a video in SetPropertyText relies on this.
    Fw::Image* img = hxGetWidgetResources().GetImage(name, hxToInt(tileIndex), nullptr);
    if (!(flags & kPropFlagAutoSize) || !img)
        return;
    const int c = tileCount, lines = tileLineCount;
    int w = img->width, h = img->height;
    // The size becomes that of one cell. For a 400 by 300 sheet with 10 frames, 4 in a line, the
    // width is 400 / 4 = 100, the rows round up to (10 + 3) / 4 = 3, and the height is 300 / 3 =
    // 100.
    if (c >= 1) {
        if (lines <= 0) {
            w = img->width / c;
        } else {
            w = img->width / lines;
            h = img->height / ((c + lines - 1) / lines);
        }
        if (alphaAtRight)
            w /= 2;
    } else if (c < -1 && lines <= 0) {
        // Below -1 the frames lie in a strip on their side, so width and height change places. A
        // 400 by 50 image with count -4 gives 50 by 100.
        w = img->height;
        h = img->width / -c;
    }
    // Counts 0 and -1 show the image unturned, so the size follows the image as it is.
    ReportIntChange(w, this, 2, width, flags);
    SetWidth(w);
    // The report comes before the setter because it passes the old height along with the new one.
    ReportIntChange(h, this, 3, height, flags);
    SetHeight(h);
}

void hxBitmapWidget::GetPropertyText(int i, std::string& out)
{
    switch (i) {
    case 5: out = hxColorText(colour); break;
    case 6: out = image; break;
    case 7: out = hoverImage; break;
    case 8: out = maskImage; break;
    case 9: out = onClick; break;
    case 11: out = hxIntText(additive); break;
    case 13: out = onMouseEnter; break;
    case 14: out = onMouseLeave; break;
    case 15: out = hxFloatText(rotate); break;
    case 16: out = hxFloatText(scale); break;
    case 17: out = hxIntText(tileCount); break;
    case 18: out = hxFloatText(tileIndex); break;
    case 19: out = hxIntText(tileLineCount); break;
    case 20: out = tileList; break;
    case 21: out = hoverAnimation; break;
    case 22: out = hxIntText(hoverStartFrame); break;
    case 23: out = hxIntText(hoverEndFrame); break;
    case 24: out = hxIntText(generateTileFrames); break;
    case 25: out = hxIntText(langDependent); break;
    case 27: out = onMouseDrag; break;
    case 28: out = onMouseMove; break;
    case 29: out = onMouseUp; break;
    case 30: out = hxPositionText(offsetY); break;
    case 31: out = hxPositionText(offsetX); break;
    case 32: out = hxPositionText(pointerX); break;
    case 33: out = hxPositionText(pointerY); break;
    case 34: out = hxPositionText(animScale); break;
    case 35: out = hxColorText(animColor); break;
    case 36: out = hxIntText(noClipping); break;
    // Eight property numbers map to eight array places, x and y in turn for each corner: 40 is
    // "Distortion2y" and reads distortion[3].
    case 37: case 38: case 39: case 40: case 41: case 42: case 43: case 44:
        out = hxPositionText(distortion[size_t(i - 37)]);
        break;
    case 45: out = hxColorText(chromaKeyColor); break;
    case 46: out = hxPositionText(chromaKeyThreshold); break;
    case 47: out = hxPositionText(chromaKeyAlphaAdjust); break;
    case 48: out = hxPositionText(rotateX); break;
    case 49: out = hxPositionText(rotateY); break;
    case 50: out = hxIntText(alphaAtRight); break;
    // The numbers without a case here, among them position, size, IgnoreMouseClicks, Visible and
    // Layer, are answered by the base class.
    default: GetCommonPropertyText(i, out); break;
    }
}

void hxBitmapWidget::SetPropertyText(int i, const std::string& text, int flags)
{
    const bool editor = hxDetail::EditorMode();
    // These helpers hand the old value and the flags to the base class along with the text, and
    // return the value to store. Going round them would leave the change unreported.
    auto flag = [&](bool old) { return IntFromText(text, this, i, old ? 1 : 0, flags) != 0; };
    auto real = [&](float old) { return FloatFromText(text, this, i, old, flags); };
    auto integer = [&](int old) { return IntFromText(text, this, i, old, flags); };
    auto str = [&](const std::string& old) { return ReportTextChange(text, this, i, old, flags); };
    switch (i) {
    case 5: colour = ColorFromText(text, this, i, colour, flags); break;
    case 6:
        image = str(image);
        if (editor)
            AutoSize(flags);
        break;
    case 7: hoverImage = str(hoverImage); break;
    case 8: maskImage = str(maskImage); break;
    case 9: onClick = str(onClick); break;
    case 11: additive = flag(additive); break;
    case 12: {
        // The old state is kept to notice the step from hidden to shown. Outside the editor only
        // that step loads a video; setting Visible again on a shown widget does not.
        const bool was = visible;
        visible = flag(visible);
        if (editor)
            AutoSize(flags);
        else if (visible && !was && IsVideoName(GetImageName()))
            AutoSize(flags); // loads the video
        break;
    }
    case 13: onMouseEnter = str(onMouseEnter); break;
    case 14: onMouseLeave = str(onMouseLeave); break;
    case 15: rotate = real(rotate); break;
    case 16: scale = real(scale); break;
    case 17:
        // The limits are the same on both sides, so the -c and c + lines - 1 worked out from the
        // counts stay within int.
        tileCount = std::clamp(integer(tileCount), -kMaxTileFrames, kMaxTileFrames);
        if (editor)
            AutoSize(flags);
        break;
    case 18: tileIndex = real(tileIndex); break;
    case 19:
        tileLineCount = std::clamp(integer(tileLineCount), -kMaxTileFrames, kMaxTileFrames);
        if (editor)
            AutoSize(flags);
        break;
    case 20:
        tileList = str(tileList);
        // The list is parsed here and not at each draw, so frameList must be renewed wherever
        // tileList changes.
        frameList = hxTile::ParseFrameList(tileList);
        break;
    case 21:
        hoverAnimation = str(hoverAnimation);
        if (flags & kPropFlagAutoSize)
            hxWidgetAnimations::Release(hoverAnimation);
        break;
    case 22: hoverStartFrame = integer(hoverStartFrame); break;
    case 23: hoverEndFrame = integer(hoverEndFrame); break;
    case 24: generateTileFrames = integer(generateTileFrames); break;
    case 25: langDependent = flag(langDependent); break;
    case 27: onMouseDrag = str(onMouseDrag); break;
    case 28: onMouseMove = str(onMouseMove); break;
    case 29: onMouseUp = str(onMouseUp); break;
    case 30: offsetY = real(offsetY); break;
    case 31: offsetX = real(offsetX); break;
    case 32: pointerX = real(pointerX); break;
    case 33: pointerY = real(pointerY); break;
    case 34: animScale = real(animScale); break;
    case 35: animColor = ColorFromText(text, this, i, animColor, flags); break;
    case 36: noClipping = flag(noClipping); break;
    case 37: case 38: case 39: case 40: case 41: case 42: case 43: case 44:
        distortion[size_t(i - 37)] = real(distortion[size_t(i - 37)]);
        break;
    case 45: chromaKeyColor = ColorFromText(text, this, i, chromaKeyColor, flags); break;
    case 46: chromaKeyThreshold = real(chromaKeyThreshold); break;
    case 47: chromaKeyAlphaAdjust = real(chromaKeyAlphaAdjust); break;
    case 48: rotateX = real(rotateX); break;
    case 49: rotateY = real(rotateY); break;
    case 50:
        alphaAtRight = flag(alphaAtRight);
        // For a tile count of 1 or more this flag halves the automatic width, so the size is
        // worked out again.
        if (editor)
            AutoSize(flags);
        break;
    default: SetCommonPropertyText(i, text, flags); break;
    }
}

// A distorted picture is drawn into the quad and clipped by localClip, and the transform is
// ignored. Otherwise the transform counts, and the clip is the one already set in the graphics.
void hxBitmapWidget::DrawFrame(Fw::Graphics& g, Fw::Image* img, const Fw::Rect& source, Fw::Transform2D& transform,
                               bool distorted, const Fw::Rect& localClip)
{
    if (distorted)
        hxDistortion::Draw(g, localClip, ComputeDistortionQuad(), source, img);
    else
        g.DrawImageWithTransform(img, transform, source, 0, 0);
}

Fw::Image* hxBitmapWidget::ShownImage()
{
    hxWidgetResources& res = hxGetWidgetResources();
    // Without a language variant the names are used as they are, not copied each frame.
    const bool plain = !langDependent || gLocTable.language == 0;
    // A hover picture replaces the normal one while the mouse is over the widget, and is requested
    // without chroma key parameters. An empty hover name keeps the normal picture.
    if (IsMouseOver() && !hoverImage.empty()) {
        if (plain)
            return res.GetKeptImage(hoverImage, hxToInt(tileIndex), nullptr, m_keptImage);
        return res.GetKeptImage(GetHoverImageName(), hxToInt(tileIndex), nullptr, m_keptImage);
    }
    hxChromaKeyParams chroma;
    // Either setting is enough: an image with its alpha at the right needs the parameters even
    // when the key colour's alpha is 0.
    const bool useChroma = chromaKeyColor.alpha != 0 || alphaAtRight;
    if (useChroma)
        FillChroma(&chroma);
    if (plain)
        return res.GetKeptImage(image, hxToInt(tileIndex), useChroma ? &chroma : nullptr, m_keptImage);
    return res.GetKeptImage(GetImageName(), hxToInt(tileIndex), useChroma ? &chroma : nullptr, m_keptImage);
}

// One whole image stretched over the widget, without rotation, zoom or tile frames.
bool hxBitmapWidget::DrawsPlain(float zoom) const
{
    // Counts -1, 0 and 1 all mean one whole image. The comparisons are exact, so even a rotation
    // of 0.01 degrees takes the TileTransform way.
    return scale == 1 && zoom == 1 && rotate == 0 && std::abs(tileCount) <= 1;
}

// Stretches the image to the widget's size and centres it: a 200 by 50 image on a 100 by 100
// widget is scaled by 0.5 and 2. Neither image size may be zero, so DrawContent raises them to at
// least 1 and AxisDrawOf turns such an image away.
Fw::Transform2D hxBitmapWidget::PlainTransform(int imageWidth, int imageHeight) const
{
    Fw::Transform2D t;
    t.ScaleTurnedThenTranslate(float(width) / float(imageWidth), float(height) / float(imageHeight),
                               float(width) * 0.5f, float(height) * 0.5f);
    return t;
}

bool hxBitmapWidget::AxisDrawOf(int walkFlags, bool plainOnly, Fw::Graphics& g, Fw::Image*& img, Fw::Transform2D& t,
                                Fw::Rect& source)
{
    // Past the modal base the walk's flags change.
    const int word = flagsMod.Apply(walkFlags);
    // These cases are not a single picture placed by one transform, or they add marks, fades or
    // something else to it, so no answer is given for them.
    if (!visible || hxDetail::EditorMode() || IsEditorSelected() || IsDistorted() || generateTileFrames != 0 ||
        !(word & Fw::kWidgetFlagDraw) || (manager && manager->baseModalWidget == this))
        return false;
    const Fw::Color c = hxTile::Multiply(colour, animColor);
    float dx0 = 0, dy0 = 0, zoom = 1;
    GetDrawTransform(&dx0, &dy0, &zoom);
    const float k = animScale * zoom;
    const bool plain = DrawsPlain(k);
    if (plainOnly && !plain)
        return false;
    img = ShownImage();
    // Without a usable image DrawContent fills a panel, which the picture's quad would not
    // describe.
    if (!img || img->width <= 0 || img->height <= 0)
        return false;
    // The clips the walk and DrawContent apply, in the same order.
    g.translateX += dx0;
    // From here the caller's graphics take on the position, colour and clip of the real draw. Both
    // callers therefore pass a copy of their own.
    g.translateY += dy0;
    ClipToOwnRect(g, word);
    g.color = c;
    g.colorizeImages = !(c == Fw::Color::White);
    // Replaces the clip inherited so far. The layer's clip comes after it and still applies, as in
    // DrawContent.
    if (noClipping)
        g.clipRect = kNoClip;
    ClipToLayer(g);
    if (plain) {
        t = PlainTransform(img->width, img->height);
        source = Fw::Rect(0, 0, img->width, img->height);
    } else {
        // A zoomed, scaled or turned picture, or a frame of a sheet, as DrawTileFrames draws it.
        t = TileTransform(img->width, img->height, k);
        // The same frame choice and cell as DrawTileFrames makes for its current frame. The next
        // frame does not matter, since cross-fades were turned away above.
        source = hxTile::Cell(hxTile::PickFrames(tileIndex, tileCount, frameList).current, tileCount, tileLineCount,
                              img->width, img->height);
    }
    return true;
}

// An empty quad means that no cover can be promised, not that nothing is drawn. The parent
// graphics stay unchanged, as the work is done on a copy.
Fw::DrawnQuad hxBitmapWidget::OpaqueQuad(const Fw::Graphics& parent, int walkFlags)
{
    Fw::Graphics g(parent);
    Fw::Image* img = nullptr;
    Fw::Transform2D t;
    Fw::Rect source;
    // A picture drawn along the axes covers, zoomed or scaled too (the scene under an open
    // close-up): its point samples of an opaque image are opaque wherever the quad reaches.
    if (additive || !AxisDrawOf(walkFlags, false, g, img, t, source) || g.color.alpha == 0 || g.bilinear)
        return Fw::DrawnQuad();
    return g.OpaqueQuadOf(img, t, source, 0, 0);
}

Fw::Rect hxBitmapWidget::OpaqueCover(const Fw::Graphics& parent)
{
    return OpaqueQuad(parent).Interior();
}

bool hxBitmapWidget::DrawsOnlyWithin(const Fw::Graphics& parent, int walkFlags, const Fw::DrawnQuad& cover)
{
    // Children draw themselves and may reach beyond this widget's picture, so its quad says
    // nothing about them.
    if (!children.empty())
        return false;
    Fw::Graphics g(parent);
    Fw::Image* img = nullptr;
    Fw::Transform2D t;
    Fw::Rect source;
    // Also a zoomed one (the scene under an open close-up): its quad is the draw's, along the
    // axes or none at all.
    if (!AxisDrawOf(walkFlags, false, g, img, t, source))
        return false;
    return g.QuadOf(img, t, source, 0, 0).Inside(cover);
}

void hxBitmapWidget::NameMissingPicture()
{
    // The same choice between hover and normal name as in ShownImage, so the warning names the
    // picture that was asked for.
    const std::string name = IsMouseOver() && !hoverImage.empty() ? GetHoverImageName() : GetImageName();
    // No name is a fill; a video names its own trouble.
    if (name.empty() || IsVideoName(name))
        return;
    static std::set<std::string> named;
    const std::string& widget = GetNameRef();
    // A missing picture comes by at each draw, but a combination of picture, widget and layout is
    // reported once per run. The line breaks keep the parts apart, so "ab" with "c" differs from
    // "a" with "bc".
    if (!named.insert(hxResourceCache::KeyOf(name) + '\n' + widget + '\n' + m_layoutPath).second)
        return;
    const std::string from = m_layoutPath.empty() ? std::string("made by the code") : "of " + m_layoutPath;
    const std::string reason = hxGetWidgetResources().LoadFailure(name);
    Fw::WarnOut("Picture \"%s\" is missing or unreadable: widget \"%s\" %s draws a plain panel%s%s\n", name.c_str(),
                widget.c_str(), from.c_str(), reason.empty() ? "" : ": ", reason.c_str());
}

void hxBitmapWidget::DrawContent(Fw::Graphics& g)
{
    const Fw::Color c = hxTile::Multiply(colour, animColor);
    // An invisible colour ends the draw before the image is requested, so nothing is loaded for it
    // here.
    if (c.alpha == 0)
        return;
    // The image's look-up compares its name with the kept one and reads the kept cache
    // entry, all held apart from the widget, and then the image itself: they are fetched
    // while the transform and the clip are worked out.
    __builtin_prefetch(image.data());
    __builtin_prefetch(m_keptImage.name.data());
    __builtin_prefetch(m_keptImage.entry);
    // A prefetch is a hint and does not fault on a bad address, so the kept pointer need not be
    // checked further. The three cover the first 192 bytes of the image object in steps of 64.
    if (const auto* shown = static_cast<const char*>(m_keptImage.image)) {
        __builtin_prefetch(shown);
        __builtin_prefetch(shown + 64);
        __builtin_prefetch(shown + 128);
    }
    float dx0 = 0, dy0 = 0, zoom = 1;
    GetDrawTransform(&dx0, &dy0, &zoom);
    const float k = animScale * zoom;
    g.color = c;
    // A cross-fade puts its strength into the colour's alpha, so the colour must be applied even
    // when the widget itself is white.
    g.colorizeImages = !(c == Fw::Color::White) || generateTileFrames != 0;
    if (noClipping)
        g.clipRect = kNoClip;
    // Must follow the noClipping step, which would otherwise throw the layer's clip away.
    ClipToLayerAt(g, dx0, dy0, zoom);

    Fw::Image* img = ShownImage();
    g.drawMode = additive ? 1 : 0;
    // Without an image the widget's rectangle is filled with its colour. This is also how a widget
    // with an empty image name becomes a plain panel.
    if (!img) {
        NameMissingPicture();
        g.FillRect(0, 0, width, height);
        // The draw mode is put back on this early way out as well, or additive drawing would carry
        // over to whatever uses the graphics next.
        g.drawMode = 0;
        return;
    }
    const bool distorted = IsDistorted();
    // The distortion code is given its clip in the widget's own coordinates.
    const Fw::Rect localClip = distorted && !noClipping ? OwnClip(g) : kNoClip;
    // Stays -1 unless DrawTileFrames picks from a frame list; DrawEditorMarks writes the number
    // only when it is 0 or more.
    shownListFrame = -1;
    if (DrawsPlain(k)) {
        Fw::Transform2D t = PlainTransform(std::max(1, img->width), std::max(1, img->height));
        DrawFrame(g, img, Fw::Rect(0, 0, img->width, img->height), t, distorted, localClip);
    } else {
        DrawTileFrames(g, img, c, k, distorted, localClip);
    }
    g.drawMode = 0;
    if (hxDetail::EditorMode())
        DrawEditorMarks(g, distorted);
}

// Cuts the widget's rectangle with the current clip on the target, then moves the result back to
// widget coordinates. A 100 by 100 widget at 30, 40 under a clip of 0, 0, 80, 200 keeps x from 30
// to 80, which gives 0, 0, 50, 100.
Fw::Rect hxBitmapWidget::OwnClip(const Fw::Graphics& g) const
{
    const Fw::Rect own(hxToInt(g.translateX), hxToInt(g.translateY), width, height);
    // The subtraction below runs in double, so far-off coordinates cannot overflow an int.
    const Fw::Rect both = Fw::Rect::Intersection(own, g.clipRect);
    return Fw::Rect(hxToInt(double(both.x) - hxToInt(g.translateX)), hxToInt(double(both.y) - hxToInt(g.translateY)),
                    both.width, both.height);
}

Fw::Transform2D hxBitmapWidget::TileTransform(int imageWidth, int imageHeight, float zoom) const
{
    const int W = std::max(1, imageWidth), H = std::max(1, imageHeight);
    const int n = std::max(1, std::abs(tileCount));
    const int c1 = tileCount, lines = tileLineCount;
    // The stretch for a whole image; the cases below replace it by one for a single cell. With 4
    // frames side by side in a 400 wide image and a widget 200 wide, the cell is 100 wide and sx
    // is 2.
    float sx = float(width) / float(W), sy = float(height) / float(H);
    if (c1 > 1 && lines <= 0) {
        // The lower limit of 1 avoids a division by zero when the image has fewer pixels than
        // frames: 3 / 8 is 0.
        sx = float(width) / float(std::max(1, W / n));
    } else if (c1 > 1 && lines > 0) {
        sx = float(width) / float(std::max(1, W / lines));
        sy = float(height) / float(std::max(1, H / ((c1 + lines - 1) / lines)));
    } else if (c1 < -1 && lines <= 0) {
        sx = float(width) / float(H);
        sy = float(height) / float(std::max(1, W / n));
    }
    // Rotation about the pivot (RotateX, RotateY) from the centre.
    const float theta = rotate * 0.017453292f + 3.1415927f;
    // The shift that keeps the pivot in place while the picture turns about its own centre. At 0
    // degrees it cancels RotateX and RotateY, so the picture stays centred. At 180 degrees with
    // RotateX 10, RotateY 0 and a width of 100, the centre moves to 50 + 10 + 10 = 70.
    const float pdx = rotateX * std::cos(theta) + rotateY * std::sin(theta);
    const float pdy = rotateX * std::sin(theta) - rotateY * std::cos(theta);
    Fw::Transform2D t;
    // Stretch, turn, then move: the turn has to happen about the picture's centre before the
    // picture is put in its place.
    t.Scale(scale * sx * zoom, scale * sy * zoom);
    // Counts below -1 mean frames stored on their side, which a quarter turn sets upright.
    t.RotateDegrees(c1 < -1 ? rotate - 90 : rotate);
    t.Translate(float(width) * 0.5f + rotateX + pdx, float(height) * 0.5f + rotateY - pdy);
    return t;
}

void hxBitmapWidget::DrawTileFrames(Fw::Graphics& g, Fw::Image* img, const Fw::Color& c, float zoom, bool distorted,
                                    const Fw::Rect& localClip)
{
    const hxTile::FramePick pick = hxTile::PickFrames(tileIndex, tileCount, frameList);
    // Remembers the list's frame for the number that the editor writes on the widget.
    if (!frameList.empty())
        shownListFrame = pick.current;
    const float e = hxTile::Ease(generateTileFrames, pick.fraction);
    // Odd modes fade the current frame out while the next one fades in; even modes leave it at
    // full strength underneath. With alpha 200 and e at 0.25, an odd mode draws the current frame
    // at 150 and the next at 50.
    if (generateTileFrames % 2 == 1)
        g.color.alpha = hxToInt((1 - e) * float(c.alpha));
    Fw::Transform2D t = TileTransform(img->width, img->height, zoom);
    // DrawFrame takes the transform by reference to a non-const object, so the second frame gets a
    // copy made before the first draw.
    Fw::Transform2D second = t;
    DrawFrame(g, img, hxTile::Cell(pick.current, tileCount, tileLineCount, img->width, img->height), t, distorted,
              localClip);
    if (generateTileFrames != 0) {
        // The cross-fade: the next frame over the current one.
        g.color = c;
        g.color.alpha = hxToInt(float(c.alpha) * e);
        DrawFrame(g, img, hxTile::Cell(pick.next, tileCount, tileLineCount, img->width, img->height), second,
                  distorted, localClip);
    }
}

void hxBitmapWidget::DrawEditorMarks(Fw::Graphics& g, bool distorted)
{
    if (shownListFrame >= 0) {
        if (Fw::Font* font = hxGetWidgetResources().GetFont("fonts\\console.txt")) {
            g.font = font;
            g.color = Fw::Color::White;
            WriteString(g, IntToString(shownListFrame), 3, 12);
        }
    }
    auto cross = [&](float cx, float cy) {
        g.DrawLine(hxToInt(cx - 5), hxToInt(cy - 5), hxToInt(cx + 5), hxToInt(cy + 5));
        g.DrawLine(hxToInt(cx - 5), hxToInt(cy + 5), hxToInt(cx + 5), hxToInt(cy - 5));
    };
    // The pointer mark is drawn from the widget's top left corner, and is left out while neither
    // coordinate is above 0.
    if (pointerX > 0 || pointerY > 0) {
        g.color = Fw::Color(0, 255, 0, 255);
        cross(pointerX, pointerY);
    }
    // The pivot is measured from the widget's centre, unlike the pointer. Offsets up to 0.2 count
    // as no pivot and get no mark.
    if (std::fabs(rotateX) > 0.2f || std::fabs(rotateY) > 0.2f) {
        g.color = Fw::Color(255, 255, 0, 255);
        cross(float(width / 2) + rotateX, float(height / 2) + rotateY);
    }
    if (distorted && IsEditorSelected())
        hxDistortion::DrawOutline(g, ComputeDistortionQuad());
}

// Worked out anew at each call from the present values, so drawing and hit testing follow an
// animation alike. Only the zoom of the draw transform goes in, because the quad is in the
// widget's own coordinates.
hxDistortion::Quad hxBitmapWidget::ComputeDistortionQuad()
{
    float dx = 0, dy = 0, zoom = 1;
    GetDrawTransform(&dx, &dy, &zoom);
    return hxDistortion::Compute(distortion, float(width), float(height), rotate, scale * animScale * zoom);
}

bool hxBitmapWidget::MapToQuad(int px, int py, int maskW, int maskH, int* maskX, int* maskY)
{
    return hxDistortion::MapToQuad(ComputeDistortionQuad(), float(px), float(py), maskW, maskH, maskX, maskY);
}

bool hxBitmapWidget::HitTest(int px, int py)
{
    // Without a mask, or with one that cannot be had, the whole widget takes the mouse.
    if (maskImage.empty())
        return true;
    const HitMask* mask = hxGetWidgetResources().GetHitMask(maskImage);
    if (!mask)
        return true;
    const int mw = mask->width, mh = mask->height;
    // The point is used as a mask pixel directly, without scaling, so a mask smaller than the
    // widget leaves the rest of it without hits.
    if (px < 0 || py < 0 || px >= mw || py >= mh)
        return false;
    int mx = 0, my = 0;
    if (IsDistorted()) {
        if (!MapToQuad(px, py, mw, mh, &mx, &my))
            return false;
    } else {
        // Turns the point about the mask's centre. With a 100 by 100 mask and a rotation of 90
        // degrees, the point 60, 50 lies 10 right of the centre and lands near 50, 60.
        const float a = rotate * 0.017453292f;
        const float dx = float(px - mw / 2), dy = float(py - mh / 2);
        mx = hxToInt(dx * std::cos(a) - dy * std::sin(a) + float(mw / 2) + 0.5f);
        my = hxToInt(dy * std::cos(a) + dx * std::sin(a) + float(mh / 2) + 0.5f);
    }
    // The turn can carry a point off the mask: at 45 degrees the corner 0, 0 of a 100 by 100 mask
    // lands about 20 above its top edge. The bit must not be looked up there.
    if (mx < 0 || my < 0 || mx >= mw || my >= mh)
        return false;
    return TestHitMaskBit(mx, my, mask);
}

void hxBitmapWidget::DragDistortionCorner(const hxMessage* message)
{
    hxMessageReader r(message);
    const int mx = r.Get<int>(), my = r.Get<int>();
    const hxDistortion::Quad q = ComputeDistortionQuad();
    // The message gives the position in the same coordinates as the widget's x and y, while the
    // quad starts at the widget's own corner.
    const float lx = float(mx) - x, ly = float(my) - y;
    const int corner = hxDistortion::CornerNear(q, lx, ly);
    // A negative corner means that none is near the point, and the drag changes nothing.
    if (corner >= 0)
        SetDistortionCorner(corner, lx, ly);
}

void hxBitmapWidget::SetDistortionCorner(int corner, float px, float py)
{
    static const char* const kNames[4][2] = {{"Distortion1x", "Distortion1y"},
                                             {"Distortion2x", "Distortion2y"},
                                             {"Distortion3x", "Distortion3y"},
                                             {"Distortion4x", "Distortion4y"}};
    if (corner < 0 || corner > 3)
        return;
    const hxDistortion::Point v = hxDistortion::CornerValues(corner, px, py, width, height);
    // Set by name and not written to the array directly, so the change takes the same way as any
    // other property change.
    SetPropertyFloatByName(kNames[corner][0], v.x, 0);
    SetPropertyFloatByName(kNames[corner][1], v.y, 0);
}

int hxBitmapWidget::HandleMessage(const hxMessage* message, int flags, const char* name)
{
    // The message still goes on to the base class afterwards, and the base class gives the result.
    if (hxMessageCodeOf(message) == kMsgDragCorner)
        DragDistortionCorner(message);
    return hxWidgetEx<Fw::Widget>::HandleMessage(message, flags, name);
}

void hxBitmapWidget::UpdateVideoFrame()
{
    const std::string name = GetImageName();
    // A hidden or fully transparent widget does not move its video on.
    if (!visible || colour.alpha == 0 || !IsVideoName(name))
        return;
    hxChromaKeyParams chroma;
    FillChroma(&chroma);
    const hxChromaKeyParams* params = chromaKeyColor.alpha != 0 ? &chroma : nullptr;
    hxWidgetResources& res = hxGetWidgetResources();
    // One request may decode only a few frames; ask until the video stops stepping.
    for (int guard = 0; guard < 100000; ++guard) {
        // The step count is compared around each request; a request that leaves it unchanged ends
        // the loop. The guard bounds the loop for a video that keeps stepping.
        const unsigned before = res.GetVideoStepCount();
        res.GetImage(name, hxToInt(tileIndex), params);
        if (res.GetVideoStepCount() == before)
            break;
    }
}

void hxBitmapWidget::OnClick(int px, int py, int button, int clicks)
{
    // Only button 0 runs the click callback. OnMouseUp has no such test and passes the button on
    // instead.
    if (button != 0 || onClick.empty())
        return;
    platform::OutputDebugString("hxRegisterCallback::Run( " + onClick + " )\n");
    hxCallbackArgs args;
    // The cast picks the hxWidget part of the object, which is the type the callbacks receive as
    // sender.
    args.sender = static_cast<hxWidget*>(this);
    args.x = px;
    args.y = py;
    hxRegisterCallback::Run(onClick, &args);
}

void hxBitmapWidget::OnMouseEnter()
{
    if (!onMouseEnter.empty()) {
        hxCallbackArgs args;
        args.sender = static_cast<hxWidget*>(this);
        hxRegisterCallback::Run(onMouseEnter, &args);
    }
    // Tested after the callback has run, so a hover animation that the callback sets or clears
    // already counts. The same order holds when the mouse leaves.
    if (!hoverAnimation.empty())
        hxWidgetAnimations::PlayHover(hoverAnimation, hoverStartFrame, hoverEndFrame);
}

void hxBitmapWidget::OnMouseLeave()
{
    if (!onMouseLeave.empty()) {
        hxCallbackArgs args;
        args.sender = static_cast<hxWidget*>(this);
        hxRegisterCallback::Run(onMouseLeave, &args);
    }
    if (!hoverAnimation.empty())
        hxWidgetAnimations::StopHover(hoverAnimation, hoverStartFrame);
}

void hxBitmapWidget::OnMouseDrag(int px, int py)
{
    if (onMouseDrag.empty())
        return;
    hxCallbackArgs args;
    args.sender = static_cast<hxWidget*>(this);
    args.x = px;
    args.y = py;
    hxRegisterCallback::Run(onMouseDrag, &args);
}

void hxBitmapWidget::OnMouseMove(int px, int py)
{
    if (onMouseMove.empty())
        return;
    hxCallbackArgs args;
    args.sender = static_cast<hxWidget*>(this);
    args.x = px;
    args.y = py;
    hxRegisterCallback::Run(onMouseMove, &args);
}

void hxBitmapWidget::OnMouseUp(int px, int py, int button, int clicks)
{
    if (onMouseUp.empty())
        return;
    hxCallbackArgs args;
    args.sender = static_cast<hxWidget*>(this);
    args.x = px;
    args.y = py;
    args.button = button;
    args.clicks = clicks;
    hxRegisterCallback::Run(onMouseUp, &args);
}

hxWidget* hxCreateBitmapWidget(const hxCreateInfo& info)
{
    // The new widget belongs to the caller.
    return new hxBitmapWidget(info);
}
