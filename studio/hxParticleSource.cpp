/*
 * Keeps the settings of a particle emitter, exposes them as numbered text properties and draws its
 * particles. SetPropertyText writes most settings straight into sim.params, so a change shows at
 * the next draw without any rebuild. DrawContent is what moves the simulation on: it prewarms once
 * if asked, removes the expired, emits the new, and only then hands the survivors to
 * DrawParticles. Particle positions are layout coordinates; drawing adds 168 to x, which matches
 * the Left of -168 that SetPropertyText gives the widget.
 */
#include "studio/hxWidgetClasses.h"
#include "studio/hxParticleSource.h"

#include "app/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/Random.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxTileFrames.h"
#include "studio/hxWidgetResources.h"

#include <cmath>

namespace {

// Angles are kept in radians and written as whole degrees; rounding, not truncation, so that
// a layout saved and loaded reads back the degrees it was given (10 became 9.99999).
int WholeDegrees(float radians)
{
    return hxToInt(std::round(double(radians) * 57.295776));
}

} // namespace

// The position of a row is its property index: the case numbers in GetPropertyText and
// SetPropertyText and the literal 19, 21, 29 and 30 in the Report calls all count from here, with
// "Top" as 0. A row added in the middle shifts every later case, so new ones belong just before
// the null row that ends the table.
const hxPropertyInfo hxParticleSource::kProperties[] = {
    {"Top", kPropFloat},
    {"Left", kPropFloat},
    {"Width", kPropInt},
    {"Height", kPropInt},
    {"zOrder", kPropInt},
    {"Image", kPropText},
    {"AdditiveBlending", kPropInt},
    {"TileAnimFramesCount", kPropInt},
    {"TileAnimFrameIndex", kPropFloat},
    {"TileAnimFramesList", kPropText},
    {"GenerateTileFrames", kPropInt},
    {"Color000", kPropColor},
    {"Color033", kPropColor},
    {"Color066", kPropColor},
    {"Color100", kPropColor},
    {"velocity_min", kPropFloat},
    {"velocity_max", kPropFloat},
    {"angle_min", kPropInt},
    {"angle_max", kPropInt},
    {"size_min", kPropInt},
    {"size_middle", kPropInt},
    {"size_max", kPropInt},
    {"accel_min", kPropFloat},
    {"accel_max", kPropFloat},
    {"gravity", kPropFloat},
    {"t_min", kPropFloat},
    {"t_max", kPropFloat},
    {"angular_min", kPropFloat},
    {"angular_max", kPropFloat},
    {"SourceX", kPropInt},
    {"SourceY", kPropInt},
    {"SourceR", kPropInt},
    {"ParticleCount", kPropInt},
    {"ParticleBirthSpeed", kPropFloat},
    {"Linked", kPropInt},
    {"Visible", kPropInt},
    {"Layer", kPropInt},
    {"SourceInsideR", kPropInt},
    {"gravity_angle", kPropFloat},
    {"OffsetTop", kPropFloat},
    {"OffsetLeft", kPropFloat},
    {"RandomStart", kPropInt},
    {"Opaque", kPropFloat},
    {"Continious", kPropInt},
    {"AnimScale", kPropFloat},
    {"AnimColor", kPropColor},
    {"FillScreen", kPropInt},
    {nullptr, 0},
};

hxParticleSource::hxParticleSource(const hxCreateInfo& info)
    : hxStripWidget(kProperties, info, kStripWidth, kStripHeight, true)
{
}

hxParticleSource::~hxParticleSource() = default;

// The origin is filled in for any layer, but with a scale of 1 it cancels out: (x - ox) * 1 + ox
// is x again. Callers can therefore apply the same formula without testing the layer.
void hxParticleSource::ScreenMapping(int layer, float* ox, float* oy, float* scale)
{
    float cx = 0, cy = 0, s = 1.0f, offX[16] = {}, offY[16] = {};
    hxDetail::ScreenTransform(&cx, &cy, &s, offX, offY);
    *ox = cx - float(hxDetail::ScreenMargin());
    *oy = cy;
    *scale = layer == 0 ? s : 1.0f;
}

// The offset is divided by (1 - animScale) because DrawParticles later multiplies the pivot by
// that same factor, so the offset arrives unscaled: at 0.5 an offset of 10 becomes 20 here and
// moves the particle by 10. animScale must not be 1, which would divide by zero; the caller asks
// only at 0.999 or below.
void hxParticleSource::AnimScalePivot(float left, float top, float animScale, int layer, float* px, float* py)
{
    hxManager* m = hxManager::Get();
    const float scroll = m ? m->GetLayerScrollX(layer) : 0.0f;
    *px = left / (1 - animScale) + 5000 - scroll - 168;
    *py = top / (1 - animScale) + 384;
}

void hxParticleSource::DrawContent(Fw::Graphics& g)
{
    ClipToLayer(g);
    const double now = GetGameTime();
    // Runs before the normal step so that RemoveExpired and Emit carry on from the filled state.
    // The flag limits it to one run, even if the property is set again later.
    if (fillScreen && !prewarmed) {
        sim.Prewarm(now);
        prewarmed = true;
    }
    sim.RemoveExpired(now);
    sim.Emit(now);
    Fw::Image* img = image.empty() ? nullptr : hxGetWidgetResources().GetImage(image, -1, nullptr);
    // Tested only after the simulation has moved on, so a source without a picture still ages and
    // emits particles.
    if (!img)
        return;
    g.drawMode = additive ? 1 : 0;
    DrawParticles(g, img);
    // Back to the normal mode before the marker below and whatever is drawn next, or an additive
    // source would leak its blending.
    g.drawMode = 0;
    // The editor marks the emitter with a cross. Its centre goes through the screen zoom, but its
    // arms stay 20 pixels long at any scale.
    if (hxDetail::EditorMode()) {
        float ox = 0, oy = 0, s = 1;
        ScreenMapping(m_layer, &ox, &oy, &s);
        const float sx = (float(sim.params.sourceX) - ox) * s + ox;
        const float sy = (float(sim.params.sourceY) - oy) * s + oy;
        g.color = Fw::Color::White;
        g.DrawLine(hxToInt(sx + 168), hxToInt(sy - 20), hxToInt(sx + 168), hxToInt(sy + 20));
        g.DrawLine(hxToInt(sx + 148), hxToInt(sy), hxToInt(sx + 188), hxToInt(sy));
    }
}

// Draws each visible particle by one of two routes: an upright one at normal scale goes out as a
// plain rectangle, anything turned or scaled goes through a transform.
void hxParticleSource::DrawParticles(Fw::Graphics& g, Fw::Image* img)
{
    float ox = 0, oy = 0, s = 1;
    ScreenMapping(m_layer, &ox, &oy, &s);
    std::array<Fw::Color, 4> keys;
    // The tint is the same for the whole draw, so the four keys are multiplied once here instead
    // of once per particle.
    for (size_t k = 0; k < 4; ++k)
        keys[k] = hxTile::Multiply(sim.params.colors[k], animColor);
    const double now = GetGameTime();
    const bool plain = std::fabs(animScale - 1) < 0.001f;
    float px = 0, py = 0;
    // The same limit is tested again in the loop; px and py hold a pivot only when it is met.
    if (animScale <= 0.999f)
        AnimScalePivot(offsetLeft, offsetTop, animScale, m_layer, &px, &py);
    const Fw::Rect whole(0, 0, img->width, img->height);
    hxParticleLook look;
    for (const hxParticle& p : sim.particles) {
        if (!sim.Look(p, now, keys, &look))
            continue;
        g.color = look.color;
        // White would leave the picture as it is, so colouring is switched on only for other
        // colours.
        g.colorizeImages = !(look.color == Fw::Color::White);
        if (std::fabs(look.spinDegrees) < 0.001f && plain) {
            // Look gives the centre of the particle, the rectangle wants its corner: a size of 32
            // starts 16 pixels to the left and above.
            const int half = look.size >> 1;
            g.DrawImageInRect(img, hxClampPixels(look.x) - half + 168, hxClampPixels(look.y) - half, look.size,
                              look.size);
            continue;
        }
        // The size is a width in pixels and the height follows in proportion: size 32 on a picture
        // 64 wide gives 0.5. The max keeps a picture of zero width from dividing by zero.
        const float k = float(look.size) / float(std::max(1, img->width));
        float X = look.x, Y = look.y;
        // Draws the particle towards the pivot: with animScale 0.5, X 300 and px 100 the result is
        // 200.
        if (animScale <= 0.999f) {
            X = animScale * X + (1 - animScale) * px;
            Y = animScale * Y + (1 - animScale) * py;
        }
        X = (X - ox) * s + ox;
        Y = (Y - oy) * s + oy;
        // Scale and turn come before the move, so that the particle turns about itself and not
        // about the layout origin.
        Fw::Transform2D t;
        t.Scale(animScale * k, animScale * k);
        t.RotateDegrees(look.spinDegrees);
        t.Translate(X + 168, Y);
        g.DrawImageWithTransform(img, t, whole, 0, 0);
    }
}

// Sets the start and end size from the picture width when the auto-size flag is given. A width of
// 128 with 4 tiles gives 32 growing to 128, with -4 tiles 128 shrinking to 32, and with 0 tiles
// 128 for both. The middle size is left alone, and both changes are reported with their old
// values.
void hxParticleSource::DeriveSizesFromImage(int flags)
{
    if (!(flags & kPropFlagAutoSize) || image.empty())
        return;
    Fw::Image* img = hxGetWidgetResources().GetImage(image, -1, nullptr);
    if (!img)
        return;
    const int n = tileCount, W = img->width;
    const int oldMin = sim.params.sizeMin, oldMax = sim.params.sizeMax;
    if (n > 0) {
        sim.params.sizeMin = W / n;
        sim.params.sizeMax = W;
    } else {
        sim.params.sizeMin = W;
        sim.params.sizeMax = W / std::max(1, -n);
    }
    ReportIntChange(sim.params.sizeMin, this, 19, oldMin, flags);
    ReportIntChange(sim.params.sizeMax, this, 21, oldMax, flags);
}

// Indexes without a case, such as Top, Left, Width, Visible and Layer, fall through to the common
// text. The two angles are the only values converted on the way out, from radians to degrees.
void hxParticleSource::GetPropertyText(int i, std::string& out)
{
    const hxParticleParams& p = sim.params;
    switch (i) {
    case 5: out = image; break;
    case 6: out = hxIntText(additive); break;
    case 7: out = hxIntText(tileCount); break;
    case 8: out = hxFloatText(tileIndex); break;
    case 9: out = tileList; break;
    case 10: out = hxIntText(generateTileFrames); break;
    case 11: case 12: case 13: case 14: out = hxColorText(p.colors[size_t(i - 11)]); break;
    case 15: out = hxPositionText(p.velocityMin); break;
    case 16: out = hxPositionText(p.velocityMax); break;
    case 17: out = hxIntText(WholeDegrees(angleMin)); break;
    case 18: out = hxIntText(WholeDegrees(angleMax)); break;
    case 19: out = hxIntText(p.sizeMin); break;
    case 20: out = hxIntText(p.sizeMiddle); break;
    case 21: out = hxIntText(p.sizeMax); break;
    case 22: out = hxPositionText(p.accelMin); break;
    case 23: out = hxPositionText(p.accelMax); break;
    case 24: out = hxPositionText(p.gravity); break;
    case 25: out = hxPositionText(p.tMin); break;
    case 26: out = hxPositionText(p.tMax); break;
    case 27: out = hxPositionText(p.angularMin); break;
    case 28: out = hxPositionText(p.angularMax); break;
    case 29: out = hxIntText(p.sourceX); break;
    case 30: out = hxIntText(p.sourceY); break;
    case 31: out = hxIntText(p.sourceR); break;
    case 32: out = hxIntText(particleCount); break;
    case 33: out = hxPositionText(p.birthSpeed); break;
    case 34: out = hxIntText(p.linked); break;
    case 37: out = hxIntText(p.sourceInsideR); break;
    case 38: out = hxPositionText(p.gravityAngle); break;
    case 39: out = hxPositionText(offsetTop); break;
    case 40: out = hxPositionText(offsetLeft); break;
    case 41: out = hxPositionText(randomStart); break;
    case 42: out = hxPositionText(p.opaque); break;
    case 43: out = hxIntText(p.continuous); break;
    case 44: out = hxPositionText(animScale); break;
    case 45: out = hxColorText(animColor); break;
    case 46: out = hxIntText(fillScreen); break;
    default: GetCommonPropertyText(i, out); break;
    }
}

void hxParticleSource::SetPropertyText(int i, const std::string& text, int flags)
{
    hxParticleParams& p = sim.params;
    // The three helpers parse the text as property i and pass the old value along with the flags.
    // They capture i and text, so each serves whichever case is running.
    auto flag = [&](bool old) { return IntFromText(text, this, i, old ? 1 : 0, flags) != 0; };
    auto real = [&](float old) { return FloatFromText(text, this, i, old, flags); };
    auto integer = [&](int old) { return IntFromText(text, this, i, old, flags); };
    switch (i) {
    case 0: {
        // The widget stays put; the emitter moves.
        const float v = hxParseFloat(text);
        // Reports 0 as the new Top, since that is what the widget keeps. A Top of 50 with sourceY
        // 100 leaves Top at 0 and moves the emitter to 150.
        ReportFloatChange(0, this, 0, GetTop(), flags);
        const int old = p.sourceY;
        p.sourceY = hxClampPixels(double(p.sourceY) + v);
        ReportIntChange(p.sourceY, this, 30, old, flags);
        SetTop(0);
        break;
    }
    case 1: {
        const float v = hxParseFloat(text);
        ReportFloatChange(-168, this, 1, GetLeft(), flags);
        const int old = p.sourceX;
        // Left rests at -168, so the text counts from there: -168 leaves the emitter where it is,
        // and -100 moves a sourceX of 200 to 268.
        p.sourceX = hxClampPixels(double(p.sourceX) + v + 168);
        ReportIntChange(p.sourceX, this, 29, old, flags);
        SetLeft(-168);
        break;
    }
    case 5:
        image = ReportTextChange(text, this, i, image, flags);
        // Must follow the assignment, because the sizes are read from the picture that image now
        // names.
        DeriveSizesFromImage(flags);
        break;
    case 6: additive = flag(additive); break;
    case 7:
        // The clamp comes before the sizes are derived, where the count is a divisor and may be
        // negated.
        tileCount = std::clamp(integer(tileCount), -kMaxTileFrames, kMaxTileFrames);
        DeriveSizesFromImage(flags);
        break;
    case 8: tileIndex = real(tileIndex); break;
    case 9:
        tileList = ReportTextChange(text, this, i, tileList, flags);
        // frameList is the parsed form of tileList and has to be rebuilt whenever the text
        // changes.
        frameList = hxTile::ParseFrameList(tileList);
        break;
    case 10: generateTileFrames = integer(generateTileFrames); break;
    case 11: case 12: case 13: case 14:
        p.colors[size_t(i - 11)] = ColorFromText(text, this, i, p.colors[size_t(i - 11)], flags);
        break;
    case 15: p.velocityMin = real(p.velocityMin); break;
    case 16: p.velocityMax = real(p.velocityMax); break;
    // The old value is passed in degrees too, so that the change is reported in the unit of the
    // text.
    case 17: angleMin = float(integer(WholeDegrees(angleMin))) * 0.017453292f; break;
    case 18: angleMax = float(integer(WholeDegrees(angleMax))) * 0.017453292f; break;
    case 19: p.sizeMin = std::clamp(integer(p.sizeMin), -kMaxParticleSize, kMaxParticleSize); break;
    case 20: p.sizeMiddle = std::clamp(integer(p.sizeMiddle), -kMaxParticleSize, kMaxParticleSize); break;
    case 21: p.sizeMax = std::clamp(integer(p.sizeMax), -kMaxParticleSize, kMaxParticleSize); break;
    case 22: p.accelMin = real(p.accelMin); break;
    case 23: p.accelMax = real(p.accelMax); break;
    case 24: p.gravity = real(p.gravity); break;
    case 25: p.tMin = hxClampFloat(real(p.tMin), -kMaxParticleLifetime, kMaxParticleLifetime); break;
    case 26: p.tMax = hxClampFloat(real(p.tMax), -kMaxParticleLifetime, kMaxParticleLifetime); break;
    case 27: p.angularMin = real(p.angularMin); break;
    case 28: p.angularMax = real(p.angularMax); break;
    case 29: p.sourceX = hxClampPixels(integer(p.sourceX)); break;
    case 30: p.sourceY = hxClampPixels(integer(p.sourceY)); break;
    case 31: p.sourceR = hxClampPixels(integer(p.sourceR)); break;
    case 32: particleCount = integer(particleCount); break;
    // A negative rate becomes 0.
    case 33: p.birthSpeed = hxClampFloat(real(p.birthSpeed), 0.0f, kMaxParticleBirthSpeed); break;
    case 34: p.linked = flag(p.linked); break;
    case 37: p.sourceInsideR = hxClampPixels(integer(p.sourceInsideR)); break;
    case 38: p.gravityAngle = real(p.gravityAngle); break;
    case 39: offsetTop = real(offsetTop); break;
    case 40: offsetLeft = real(offsetLeft); break;
    case 41:
        // The delay is a random share of the setting: with 10 and a draw of 16384 it is about 5
        // seconds. The clamp applies to the delay only; randomStart keeps the number as given, so
        // it reads back unchanged.
        randomStart = real(randomStart);
        // A start delay longer than a lifetime's worth is never seen.
        sim.countdown = hxClampFloat(randomStart, 0.0f, kMaxParticleLifetime) * float(platform::Rand()) / 32767.0f;
        break;
    case 42: p.opaque = std::clamp(real(p.opaque), 0.0f, 1.0f); break;
    case 43: p.continuous = flag(p.continuous); break;
    case 44: animScale = real(animScale); break;
    case 45: animColor = ColorFromText(text, this, i, animColor, flags); break;
    case 46: fillScreen = flag(fillScreen); break;
    default: SetCommonPropertyText(i, text, flags); break;
    }
}

hxWidget* hxCreateParticleSource(const hxCreateInfo& info)
{
    return new hxParticleSource(info);
}
