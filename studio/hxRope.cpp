/*
 * Hangs a strip of images between two points by feeding an hxRopeSim with end points and turning
 * its nodes into stretched images. Each draw first refreshes the ends from the attached widgets
 * and runs the simulation steps that are due, then maps each neighbouring pair of nodes to the
 * screen and draws one image between them. Property setters write straight into the simulation. A
 * new segment count or mass rebuilds the chain, so raw node positions have to be loaded after
 * those two properties.
 */
#include "studio/hxWidgetClasses.h"
#include "studio/hxRope.h"

#include "app/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxParticleSource.h"
#include "studio/hxTileFrames.h"
#include "studio/hxWidgetResources.h"

#include <cmath>
#include <cstdlib>

// A row's position is the index that GetPropertyText and SetPropertyText switch on, so 5 is Image
// and 12 is SegmentCount. Inserting or moving a row shifts the meaning of the cases after it.
const hxPropertyInfo hxRope::kProperties[] = {
    {"Top", kPropFloat},
    {"Left", kPropFloat},
    {"Width", kPropInt},
    {"Height", kPropInt},
    {"zOrder", kPropInt},
    {"Image", kPropText},
    {"AdditiveBlending", kPropInt},
    {"Color", kPropColor},
    {"SourceX", kPropInt},
    {"SourceY", kPropInt},
    {"TargetX", kPropInt},
    {"TargetY", kPropInt},
    {"SegmentCount", kPropInt},
    {"WorldG", kPropFloat},
    {"FrictionK", kPropFloat},
    {"StopD", kPropFloat},
    {"Mass", kPropFloat},
    {"Visible", kPropInt},
    {"Layer", kPropInt},
    {"SourceAttachedToWidget", kPropText},
    {"TargetAttachedToWidget", kPropText},
    {"OffsetTop", kPropFloat},
    {"OffsetLeft", kPropFloat},
    {"AnimScale", kPropFloat},
    {"AnimColor", kPropColor},
    {nullptr, 0},
};

hxRope::hxRope(const hxCreateInfo& info) : hxStripWidget(kProperties, info, kStripWidth, kStripHeight, true)
{
    // The image name is still empty here, so the segment length comes from the node spacing until
    // an image is set.
    BuildNodes();
}

hxRope::~hxRope() = default;

// Gives 0 by 0 for an empty name or a null image, which SetSegmentLengthFromImage takes as "keep
// the present length".
void hxRope::ImageSize(int* w, int* h)
{
    Fw::Image* img = image.empty() ? nullptr : hxGetWidgetResources().GetImage(image, -1, nullptr);
    *w = img ? img->width : 0;
    *h = img ? img->height : 0;
}

// Lays the chain out anew, straight and at rest between the current ends, so any swing or loaded
// node positions are lost.
void hxRope::BuildNodes()
{
    int w = 0, h = 0;
    ImageSize(&w, &h);
    sim.Build(w, h);
}

int hxRope::Simulate()
{
    if (hxManager* m = hxManager::Get()) {
        // While attached, an end is overwritten on each call, whatever SourceX and SourceY were
        // set to: Left 200 with PointerX 15 gives 215. A name that matches no widget leaves the
        // end where it was.
        if (!sourceAttached.empty()) {
            if (hxWidget* w = m->FindWidget(sourceAttached)) {
                sim.sourceX = w->GetPropertyIntByName("PointerX") + w->GetPropertyIntByName("Left");
                sim.sourceY = w->GetPropertyIntByName("PointerY") + w->GetPropertyIntByName("Top");
            }
        }
        if (!targetAttached.empty()) {
            if (hxWidget* w = m->FindWidget(targetAttached)) {
                sim.targetX = w->GetPropertyIntByName("PointerX") + w->GetPropertyIntByName("Left");
                sim.targetY = w->GetPropertyIntByName("PointerY") + w->GetPropertyIntByName("Top");
            }
        }
    }
    return sim.Simulate(GetGameTime());
}

void hxRope::MapPoint(float px, float py, float* outX, float* outY)
{
    // Only layer 0 goes through the screen mapping, a scaling about (ox, oy): with ox 100 and s 2,
    // an x of 150 lands on 200.
    if (m_layer != 0) {
        *outX = px;
        *outY = py;
        return;
    }
    float ox = 0, oy = 0, s = 1;
    hxParticleSource::ScreenMapping(0, &ox, &oy, &s);
    *outX = (px - ox) * s + ox;
    *outY = (py - oy) * s + oy;
}

void hxRope::DrawContent(Fw::Graphics& g)
{
    ClipToLayer(g);
    // Has to come before the drawing, so that crosses and segments show this frame's ends and
    // nodes.
    Simulate();
    Fw::Image* img = image.empty() ? nullptr : hxGetWidgetResources().GetImage(image, -1, nullptr);
    g.drawMode = 0;
    if (hxDetail::EditorMode()) {
        // The arms reach 20 pixels from the centre. The 168 added to x is the same shift
        // DrawSegments uses, which keeps the crosses in line with the rope.
        auto cross = [&](int px, int py, const Fw::Color& c) {
            float mx = 0, my = 0;
            MapPoint(float(px), float(py), &mx, &my);
            g.color = c;
            g.DrawLine(hxToInt(mx + 168), hxToInt(my - 20), hxToInt(mx + 168), hxToInt(my + 20));
            g.DrawLine(hxToInt(mx + 148), hxToInt(my), hxToInt(mx + 188), hxToInt(my));
        };
        cross(sim.sourceX, sim.sourceY, Fw::Color(255, 0, 0, 255));
        cross(sim.targetX, sim.targetY, Fw::Color(0, 255, 0, 255));
    }
    DrawSegments(g, img);
}

void hxRope::DrawSegments(Fw::Graphics& g, Fw::Image* img)
{
    const Fw::Color c = hxTile::Multiply(colour, animColor);
    g.color = c;
    // Tinting is switched on only when the product of the two colours differs from white.
    g.colorizeImages = !(c == Fw::Color::White);
    g.drawMode = 0;
    const bool editor = hxDetail::EditorMode();
    float px = 0, py = 0;
    // The same test guards the use of the pivot in the loop below; change both together.
    if (animScale <= 0.999f)
        hxParticleSource::AnimScalePivot(float(offsetLeft), float(offsetTop), animScale, m_layer, &px, &py);
    // An image no longer than it is high has no length to stretch; it is drawn unstretched.
    const float imageLength = img ? float(img->width - img->height) : 0.0f;
    // Written as j + 1 < size so that an empty chain draws nothing; size() - 1 would wrap around
    // to a huge number.
    for (size_t j = 0; j + 1 < sim.nodes.size(); ++j) {
        float x1, y1, x2, y2;
        MapPoint(sim.nodes[j].x, sim.nodes[j].y, &x1, &y1);
        MapPoint(sim.nodes[j + 1].x, sim.nodes[j + 1].y, &x2, &y2);
        if (editor)
            g.DrawLine(hxToInt(x1 + 168), hxToInt(y1), hxToInt(x2 + 168), hxToInt(y2));
        if (!img)
            continue;
        const float dx = x2 - x1, dy = y2 - y1;
        const float len = std::sqrt(dx * dx + dy * dy);
        float ux = dx, uy = dy;
        // Nodes that all but coincide keep their tiny difference as the direction, which avoids a
        // division by zero.
        if (len > 0.0001f) {
            ux = dx / len;
            uy = dy / len;
        }
        // acos covers only half a turn, so a segment with negative y takes the other half:
        // direction (0, -1) gives 1.5708 and then 4.7124. The clamp stops rounding slightly past 1
        // from producing NaN.
        float angle = std::acos(std::clamp(ux, -1.0f, 1.0f));
        if (uy < 0)
            angle = 6.2831855f - angle;
        float mx = x1 + 0.5f * len * ux, my = y1 + 0.5f * len * uy;
        // Stretches along the length only: a 64 by 16 image counts as 48 long, so a 60 pixel
        // segment gives 1.25.
        const float k = imageLength > 0 ? len / imageLength : 1.0f;
        if (animScale <= 0.999f) {
            // Draws the midpoint toward the pivot by the factor that shrinks the image, so the
            // pieces stay joined: scale 0.5, pivot 100 and midpoint 200 give 150.
            mx = animScale * mx + (1 - animScale) * px;
            my = animScale * my + (1 - animScale) * py;
        }
        Fw::Transform2D t;
        // Scaling comes first so that the stretch follows the image's own length, and the move
        // comes last so that it is neither scaled nor turned.
        t.Scale(animScale * k, animScale);
        t.RotateDegrees(-angle * 57.29578f);
        t.Translate(mx + 168, my);
        g.DrawImageWithTransform(img, t, Fw::Rect(0, 0, img->width, img->height), 0, 0);
    }
}

void hxRope::GetPropertyText(int i, std::string& out)
{
    // Indexes follow kProperties; those without a case, such as 0 to 4, 17 and 18, go to the
    // common property code.
    switch (i) {
    case 5: out = image; break;
    case 6: out = hxIntText(additive); break;
    case 7: out = hxColorText(colour); break;
    case 8: out = hxIntText(sim.sourceX); break;
    case 9: out = hxIntText(sim.sourceY); break;
    case 10: out = hxIntText(sim.targetX); break;
    case 11: out = hxIntText(sim.targetY); break;
    case 12: out = hxIntText(sim.segmentCount); break;
    case 13: out = hxPositionText(sim.worldG); break;
    case 14: out = hxPositionText(sim.frictionK); break;
    case 15: out = hxPositionText(sim.stopD); break;
    case 16: out = hxPositionText(sim.mass); break;
    case 19: out = sourceAttached; break;
    case 20: out = targetAttached; break;
    case 21: out = hxPositionText(float(offsetTop)); break;
    case 22: out = hxPositionText(float(offsetLeft)); break;
    case 23: out = hxPositionText(animScale); break;
    case 24: out = hxColorText(animColor); break;
    default: GetCommonPropertyText(i, out); break;
    }
}

void hxRope::SetPropertyText(int i, const std::string& text, int flags)
{
    auto flag = [&](bool old) { return IntFromText(text, this, i, old ? 1 : 0, flags) != 0; };
    auto real = [&](float old) { return FloatFromText(text, this, i, old, flags); };
    auto integer = [&](int old) { return IntFromText(text, this, i, old, flags); };
    switch (i) {
    case 0:
    case 1: {
        // The widget stays put; the end nearer the mouse moves (ties move the target).
        const float v = hxParseFloat(text);
        // Taking off the layer offset puts the mouse in the coordinates of the rope's ends, so the
        // distances compare like with like.
        const float mx = float(GetMouseX()) - GetLayerOffsetX();
        const float my = float(GetMouseY()) - GetLayerOffsetY();
        auto dist2 = [&](int ex, int ey) {
            return (float(ex) - mx) * (float(ex) - mx) + (float(ey) - my) * (float(ey) - my);
        };
        const bool moveSource = dist2(sim.targetX, sim.targetY) > dist2(sim.sourceX, sim.sourceY);
        if (i == 0) {
            ReportFloatChange(0, this, 0, GetTop(), flags);
            // A reference, so the sum lands in the simulation itself; the old value is copied
            // first because the report needs both.
            int& end = moveSource ? sim.sourceY : sim.targetY;
            const int old = end;
            end = hxClampPixels(double(end) + v);
            ReportIntChange(end, this, moveSource ? 9 : 11, old, flags);
            SetTop(0);
        } else {
            ReportFloatChange(-168, this, 1, GetLeft(), flags);
            int& end = moveSource ? sim.sourceX : sim.targetX;
            const int old = end;
            // Left is put back to -168 after each edit, so adding 168 turns the text into a shift:
            // -158 moves an end from 300 to 310.
            end = hxClampPixels(double(end) + v + 168);
            ReportIntChange(end, this, moveSource ? 8 : 10, old, flags);
            SetLeft(-168);
        }
        break;
    }
    case 5: {
        image = ReportTextChange(text, this, i, image, flags);
        int w = 0, h = 0;
        ImageSize(&w, &h);
        // Only the rest length changes; the nodes keep their positions and speeds.
        sim.SetSegmentLengthFromImage(w, h);
        break;
    }
    case 6: additive = flag(additive); break;
    case 7: colour = ColorFromText(text, this, i, colour, flags); break;
    // Moving an end needs no rebuild: the next Simulate pins the outer node to it, and later steps
    // pull the others along.
    case 8: sim.sourceX = hxClampPixels(integer(sim.sourceX)); break;
    case 9: sim.sourceY = hxClampPixels(integer(sim.sourceY)); break;
    case 10: sim.targetX = hxClampPixels(integer(sim.targetX)); break;
    case 11: sim.targetY = hxClampPixels(integer(sim.targetY)); break;
    case 12:
        sim.segmentCount = std::min(integer(sim.segmentCount), kMaxRopeSegments);
        // The number of nodes is fixed when the chain is built, so a new count needs a rebuild.
        BuildNodes();
        break;
    case 13: sim.worldG = real(sim.worldG); break;
    case 14: sim.frictionK = real(sim.frictionK); break;
    case 15: sim.stopD = real(sim.stopD); break;
    case 16:
        sim.mass = real(sim.mass);
        // Each node carries its own share of the mass, handed out in Build.
        BuildNodes();
        break;
    case 19: sourceAttached = ReportTextChange(text, this, i, sourceAttached, flags); break;
    case 20: targetAttached = ReportTextChange(text, this, i, targetAttached, flags); break;
    case 21: offsetTop = hxClampPixels(std::atof(text.c_str())); break;
    case 22: offsetLeft = hxClampPixels(std::atof(text.c_str())); break;
    case 23: animScale = hxParseFloat(text); break;
    case 24: animColor = ColorFromText(text, this, i, animColor, flags); break;
    default: SetCommonPropertyText(i, text, flags); break;
    }
}

hxWidget* hxCreateRope(const hxCreateInfo& info)
{
    return new hxRope(info);
}
