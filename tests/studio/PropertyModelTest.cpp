/*
 * Sets widget and screen properties as text, sends messages over the bus, and checks the results
 * as read-back text, native widget fields, draw transforms and pixels. The helpers MakeScreen and
 * MakeLeaf create the widgets, while Mgr() carries editor mode, layer rectangles and message
 * delivery. Reports that reach the editor callback are collected in BusLog, which the reporting
 * tests count and unpack. Steps within a test depend on their order, because a value set earlier
 * is the old value that a later step compares with or reports.
 */
#include "tests/studio/StudioTestSupport.h"

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

#include <cmath>

using namespace studiotest;

namespace {

class PropertyModel : public StudioTest {};

// One round trip: text is written to the property and readBack is the exact text expected from it
// afterwards.
struct TextCase {
    const char* property;
    const char* text;
    const char* readBack;
};

TEST_F(PropertyModel, TextConversionsFollowEachPropertyType)
{
    // Integers follow the C prefixes, so "010" is octal 8, and reading stops at the first
    // character that does not fit, so "12abc" gives 12. Colours read back as eight hex digits,
    // Alpha with five decimals and positions with six. "1.5e1x" gives 15 because the exponent
    // counts and the x ends the number.
    const TextCase cases[] = {
        {"Width", "0x20", "32"},
        {"Width", "010", "8"},
        {"Width", "-7", "-7"},
        {"Width", "12abc", "12"},
        {"Width", "abc", "0"},
        {"Width", "", "0"},
        {"Color", "0x80FF0000", "0x80ff0000"},
        {"Color", "255", "0x000000ff"},
        {"Color", "zz", "0x00000000"},
        {"Alpha", "0.5", "0.50000"},
        {"Alpha", "1.5e1x", "15.00000"},
        {"Alpha", "x1", "0.00000"},
        {"Left", "12.25", "12.250000"},
        {"Top", "-3", "-3.000000"},
        {"Label", "any text", "any text"},
    };
    // The rows share one leaf, so order matters: "abc" comes after "12abc" has left 12, and its 0
    // proves that unreadable text overwrites the old value instead of keeping it.
    TestLeaf* w = MakeLeaf("leaf");
    ASSERT_NE(w, nullptr);
    for (const TextCase& c : cases) {
        w->SetPropertyTextByName(c.property, c.text, 0);
        std::string out;
        w->GetPropertyTextByName(c.property, out);
        EXPECT_EQ(out, c.readBack) << c.property << " = " << c.text;
    }
}

TEST_F(PropertyModel, ColourBytesAndWidthFromText)
{
    TestLeaf* w = MakeLeaf("leaf");
    w->SetPropertyTextByName("Color", "0x80FF0000", 0);
    // The text holds alpha, red, green and blue from the highest byte down, while the constructor
    // takes alpha last: 0x80 becomes the final 128 and 0xFF the leading 255.
    EXPECT_EQ(w->tint, Fw::Color(255, 0, 0, 128));
    w->SetPropertyTextByName("Width", "0x20", 0);
    EXPECT_EQ(w->GetWidth(), 32);
    EXPECT_EQ(w->width, 32);
    w->SetPropertyTextByName("Width", "010", 0);
    EXPECT_EQ(w->GetWidth(), 8);
}

TEST_F(PropertyModel, NumericAccessorsGoThroughText)
{
    TestLeaf* w = MakeLeaf("leaf");
    // The float setter formats with six significant digits, so 1234.5678 arrives as "1234.57" and
    // the remaining digits are lost before the property sees them.
    w->SetPropertyFloatByName("Alpha", 1234.5678f, 0);
    // Asserted, not just expected, because back() on an empty vector is undefined.
    ASSERT_FALSE(w->textsSet.empty());
    EXPECT_EQ(w->textsSet.back(), "1234.57");
    w->SetPropertyIntByName("Width", 40, 0);
    EXPECT_EQ(w->textsSet.back(), "40");

    // The field is changed directly, so the getter has to produce its answer from the live member
    // and not from a text stored earlier.
    w->visible = false;
    EXPECT_EQ(w->GetPropertyIntByName("Visible"), 0);
    w->visible = true;
    EXPECT_EQ(w->GetPropertyIntByName("Visible"), 1);
    // An unknown name reads as zero, so a caller cannot tell it from a property whose value really
    // is zero.
    EXPECT_EQ(w->GetPropertyIntByName("NoSuchProperty"), 0);
    EXPECT_FLOAT_EQ(w->GetPropertyFloatByName("NoSuchProperty"), 0.0f);
    // A colour text is not a decimal integer.
    EXPECT_EQ(w->GetPropertyIntByName("Color"), 0);

    // For an unknown name the output string is left alone, so whatever the caller put there
    // beforehand survives as a default.
    std::string untouched = "keep";
    w->GetPropertyTextByName("Missing", untouched);
    EXPECT_EQ(untouched, "keep");
    // Neither name below matches a property, so neither text may reach the leaf and the number of
    // recorded texts must not move.
    const size_t before = w->textsSet.size();
    w->SetPropertyTextByName("Missing", "1", 0);
    w->SetPropertyTextByName("width", "1", 0); // names compare with letter case
    EXPECT_EQ(w->textsSet.size(), before);
}

TEST_F(PropertyModel, LayersAbove13UseLayer13WithoutDrawOffset)
{
    hxScreen* screen = dynamic_cast<hxScreen*>(MakeScreen());
    ASSERT_NE(screen, nullptr);
    // The offset belongs to layer 13 alone. The leaf on layer 20 shares that layer's rectangle but
    // must not pick up the 50.
    screen->SetPropertyTextByName("Layer13OffsetX", "50", 0);
    Mgr().SetLayerRect(13, Fw::Rect(10, 20, 300, 200));

    TestLeaf* on13 = MakeLeaf("on13");
    TestLeaf* on20 = MakeLeaf("on20");
    on13->SetPropertyTextByName("Layer", "13", 0);
    on20->SetPropertyTextByName("Layer", "20", 0);
    on13->SetPropertyTextByName("Left", "100", 0);
    on20->SetPropertyTextByName("Left", "100", 0);
    // Both leaves keep the same stored x: the layer offset is added when the draw transform is
    // computed and never becomes part of the position.
    EXPECT_FLOAT_EQ(on13->x, on20->x);

    float x13, y13, s13, x20, y20, s20;
    on13->GetDrawTransform(&x13, &y13, &s13);
    on20->GetDrawTransform(&x20, &y20, &s20);
    EXPECT_FLOAT_EQ(x13, on13->x + 50.0f);
    EXPECT_FLOAT_EQ(x20, on20->x);
    EXPECT_FLOAT_EQ(s20, 1.0f);

    for (TestLeaf* w : {on13, on20}) {
        Fw::MemoryImage img;
        std::vector<uint32_t> px(1024 * 768, 0);
        img.SetPixels(px.data(), 1024, 768, false);
        Fw::Graphics g(&img);
        // The clip starts as the whole picture, so what remains after ClipToLayer is the layer
        // rectangle itself.
        g.clipRect = Fw::Rect(0, 0, 1024, 768);
        float dx = 0;
        w->GetDrawTransform(&dx, nullptr, nullptr);
        // The translation differs by 50 between the two leaves, yet both must end with the clip at
        // x 10. The layer rectangle therefore must not shift with the widget's own draw offset.
        g.translateX = dx;
        w->ClipToLayer(g);
        EXPECT_EQ(g.clipRect.x, 10) << w->GetName();
        EXPECT_EQ(g.clipRect.width, 300) << w->GetName();
        EXPECT_EQ(g.clipRect.height, 200) << w->GetName();
    }
}

TEST_F(PropertyModel, LayerZeroZoomsAboutTheScalePoint)
{
    hxWidget* screen = MakeScreen();
    screen->SetPropertyTextByName("Scale", "2", 0);
    screen->SetPropertyTextByName("ScalePointX", "512", 0);
    screen->SetPropertyTextByName("ScalePointY", "384", 0);
    TestLeaf* w = MakeLeaf("w");
    // A 100 by 100 widget at 462, 334 has its centre at 512, 384, exactly on the scale point.
    w->SetPropertyTextByName("Width", "100", 0);
    w->SetPropertyTextByName("Height", "100", 0);
    w->SetPropertyTextByName("Left", "462", 0);
    w->SetPropertyTextByName("Top", "334", 0);
    float x, y, s;
    w->GetDrawTransform(&x, &y, &s);
    // Centred on the scale point, the widget stays centred and doubles.
    EXPECT_FLOAT_EQ(s, 2.0f);
    EXPECT_FLOAT_EQ(x, 462.0f);
    EXPECT_FLOAT_EQ(y, 334.0f);
    // The centre is now at 50, which is 462 left of the scale point. Doubled, it lands at -412,
    // and taking off half the unscaled width gives -462. The returned x thus goes with a widget
    // that is scaled about its own centre.
    w->SetPropertyTextByName("Left", "0", 0);
    w->GetDrawTransform(&x, nullptr, nullptr);
    EXPECT_FLOAT_EQ(x, (50.0f - 512.0f) * 2.0f + 512.0f - 50.0f);
}

TEST_F(PropertyModel, ChangeReportsOnlyInEditorModeOnChangeOrForced)
{
    TestLeaf* w = MakeLeaf("leaf");
    // Width gets its value before the callback is installed, so that the writes of "10" below
    // change nothing.
    w->SetPropertyTextByName("Width", "10", 0);
    Mgr().editorCallback = &BusLog::Callback;
    BusLog::Messages().clear();

    w->SetPropertyTextByName("Width", "10", 0);
    EXPECT_EQ(BusLog::Count(kMsgPropertyChanged), 0) << "outside editor mode";

    Mgr().SetEditorMode(true);
    w->SetPropertyTextByName("Width", "10", 0);
    EXPECT_EQ(BusLog::Count(kMsgPropertyChanged), 0) << "unchanged value";
    // The value is still 10. The force flag alone produces this report.
    w->SetPropertyTextByName("Width", "10", kPropFlagForceReport);
    EXPECT_EQ(BusLog::Count(kMsgPropertyChanged), 1) << "flag bit 0";
    w->SetPropertyTextByName("Width", "12", 0);
    ASSERT_EQ(BusLog::Count(kMsgPropertyChanged), 2);
    // The entry holds the property type and the flags as numbers, and the widget name, property
    // name, old text and new text as strings, in that order. It refers into the log, so it is read
    // before anything else is sent.
    const BusEntry& e = BusLog::Messages().back();
    EXPECT_EQ(e.ints[0], kPropInt);
    EXPECT_EQ(e.texts, (std::vector<std::string>{"leaf", "Width", "10", "12"}));
    EXPECT_EQ(e.ints[1], 0);

    // Selecting can log a notice of its own, which is why the code of the last entry is asserted
    // below before its fields are read.
    w->SetEditorSelected(1);
    w->SetPropertyTextByName("Alpha", "0.25", 0);
    const BusEntry& f = BusLog::Messages().back();
    ASSERT_EQ(f.code, kMsgPropertyChanged);
    EXPECT_EQ(f.ints[0], kPropFloat);
    // Nothing has set Alpha on this leaf before, so the old text is its initial value, written in
    // the property's five-decimal form.
    EXPECT_EQ(f.texts[2], "1.00000");
    EXPECT_EQ(f.texts[3], "0.25000");
    EXPECT_EQ(f.ints[1], kPropFlagSelected);
}

TEST_F(PropertyModel, SelectionSendsNoticesAndFlashes)
{
    TestLeaf* w = MakeLeaf("leaf");
    Mgr().editorCallback = &BusLog::Callback;
    // Four calls yield just one selection and one deselection, so a call that leaves the state as
    // it is sends nothing.
    w->SetEditorSelected(1);
    w->SetEditorSelected(1);
    w->SetEditorSelected(2);
    w->SetEditorSelected(7);
    EXPECT_EQ(BusLog::Codes(), (std::vector<int>{kMsgSelected, kMsgDeselected}));
    EXPECT_FALSE(w->IsEditorSelected());

    // Drawn within 150 ms of the selection: the grey flash, even though it was cleared.
    w->SetPropertyTextByName("Width", "4", 0);
    w->SetPropertyTextByName("Height", "4", 0);
    Fw::MemoryImage img;
    // Opaque black: with the alpha masked off, any colour found in the first pixel can only come
    // from the draw.
    std::vector<uint32_t> px(16, 0xFF000000);
    img.SetPixels(px.data(), 4, 4, false);
    Fw::Graphics g(&img);
    g.clipRect = Fw::Rect(0, 0, 4, 4);
    w->Draw(g);
    EXPECT_NE(img.GetPixels()[0] & 0xFFFFFF, 0u);

    // 200 ms is past the 150 ms of the flash. The picture is made black again first, since the
    // pixels of the first draw would otherwise hide the result.
    clock.Advance(200);
    std::vector<uint32_t> black(16, 0xFF000000);
    img.SetPixels(black.data(), 4, 4, false);
    w->Draw(g);
    EXPECT_EQ(img.GetPixels()[0] & 0xFFFFFF, 0u);
}

TEST_F(PropertyModel, WidgetMessagesMoveSetAndReport)
{
    TestLeaf* w = MakeLeaf("leaf");
    w->SetPropertyTextByName("Left", "10", 0);
    w->SetPropertyTextByName("Top", "20", 0);
    // The payload is the x step and then the y step, added to the current position: 10 + 5 = 15
    // and 20 - 3 = 17.
    Mgr().SendMessage(hxMessageWriter(kMsgMoveBy).Put(5).Put(-3).Get(), kBusNamed, "leaf");
    EXPECT_FLOAT_EQ(w->GetLeft(), 15.0f);
    EXPECT_FLOAT_EQ(w->GetTop(), 17.0f);

    // The handler reads property name, new text and flags in this order, so the writer has to put
    // them in the same way.
    Mgr().SendMessage(hxMessageWriter(kMsgSetProperty).PutText("Label").PutText("hello").Put(0).Get(), kBusNamed,
                      "leaf");
    EXPECT_EQ(w->label, "hello");

    // The screen has no "Left": message 5 moves only what exists.
    Mgr().editorCallback = &BusLog::Callback;
    // One report is sent per property, and this works while editor mode is still off, unlike the
    // change reports.
    Mgr().SendMessage(hxMessageWriter(kMsgReportProperties).Get(), kBusNamed, "leaf");
    EXPECT_EQ(BusLog::Count(kMsgPropertyReport), w->GetPropertyCount());

    Mgr().SetEditorMode(true);
    w->SetEditorFrozen(true);
    Mgr().SendMessage(hxMessageWriter(kMsgMoveBy).Put(5).Put(5).Get(), kBusNamed, "leaf");
    EXPECT_FLOAT_EQ(w->GetLeft(), 15.0f) << "a frozen widget is not moved in editor mode";
}

TEST_F(PropertyModel, WidgetDeletesItselfThroughTheBus)
{
    MakeLeaf("a");
    MakeLeaf("b");
    MakeLeaf("c");
    // By the time SendMessage returns, all three widgets must have left the list, with none
    // skipped as the earlier ones go.
    Mgr().SendMessage(hxMessageWriter(kMsgDeleteYourself).Get(), kBusAll, nullptr);
    EXPECT_TRUE(Mgr().GetWidgets().empty());
}

// ---- the layout root ----

class ScreenWidget : public StudioTest {};

TEST_F(ScreenWidget, CoversTheApplicationAndIgnoresPosition)
{
    // Set before the screen is made, because the screen takes its size from the application. The
    // height keeps its usual 768.
    app->width = 1280;
    hxWidget* s = MakeScreen();
    Fw::Widget* fw = s->GetFwWidget();
    EXPECT_EQ(fw->width, 1280);
    EXPECT_EQ(fw->height, 768);
    EXPECT_EQ(s->GetPropertyCount(), hxScreen::kPropertyCount);
    EXPECT_EQ(s->FindPropertyIndex("Left"), -1);
    // The direct setter and the property text are both tried, since either path could move the
    // native widget.
    s->SetLeft(100);
    s->SetPropertyTextByName("Left", "100", 0);
    EXPECT_FLOAT_EQ(fw->x, 0.0f);
    // The offsets lie in X, Y pairs starting at index 15, so the Y offset of layer 13 is at 15 + 2
    // * 13 + 1 = 42. Inserting a property before them shifts these numbers.
    EXPECT_STREQ(s->GetPropertyName(15), "Layer0OffsetX");
    EXPECT_STREQ(s->GetPropertyName(16), "Layer0OffsetY");
    EXPECT_STREQ(s->GetPropertyName(42), "Layer13OffsetY");
}

TEST_F(ScreenWidget, LayerWidthsAreIntegersAndScaleZeroIsOne)
{
    hxWidget* s = MakeScreen();
    // The fraction is cut off, not rounded: 2048.7 becomes 2048.
    s->SetPropertyTextByName("Layer3Width", "2048.7", 0);
    std::string out;
    s->GetPropertyTextByName("Layer3Width", out);
    EXPECT_EQ(out, "2048");
    EXPECT_EQ(Mgr().GetLayerWidth(3), 2048);

    // Zero is stored and read back unchanged. It turns into 1 only when the transform is computed,
    // so the saved property and the effective scale differ.
    s->SetPropertyTextByName("Scale", "0", 0);
    float cx, cy, scale;
    float ox[16], oy[16];
    app->GetScreenTransform(&cx, &cy, &scale, ox, oy);
    EXPECT_FLOAT_EQ(scale, 1.0f);
    s->GetPropertyTextByName("Scale", out);
    EXPECT_EQ(out, "0.000000");
}

// A widget's draw asks for its own layer's entries only: they must be that layer's entries of
// the whole transform, both from the screen widget (as the game's application answers) and
// from the application's default, which asks for the whole.
TEST_F(ScreenWidget, OneLayersScreenTransformIsThatLayersPartOfTheWhole)
{
    hxWidget* s = MakeScreen();
    s->SetPropertyTextByName("Scale", "1.5", 0);
    s->SetPropertyTextByName("ScalePointX", "300", 0);
    s->SetPropertyTextByName("ScalePointY", "200", 0);
    // Each layer gets its own X and Y values, so an answer that swaps the axes or takes a
    // neighbouring layer cannot pass. Layer 13 gets 131 and -93.
    for (int layer = 0; layer <= 13; ++layer) {
        const std::string n = "Layer" + std::to_string(layer);
        s->SetPropertyTextByName((n + "OffsetX").c_str(), std::to_string(layer * 10 + 1), 0);
        s->SetPropertyTextByName((n + "OffsetY").c_str(), std::to_string(-layer * 7 - 2), 0);
    }
    float cx, cy, scale, ox[16], oy[16];
    app->GetScreenTransform(&cx, &cy, &scale, ox, oy);
    ASSERT_EQ(ox[13], 131.0f);
    ASSERT_EQ(oy[13], -93.0f);
    for (bool whole : {false, true})
        for (unsigned layer : {0u, 1u, 7u, 13u, 15u, 16u, 40u}) {
            // The outputs start at -1, so one that is never written fails even where the expected
            // offset is 0.
            float x = -1, y = -1, sc = -1, lx = -1, ly = -1;
            // The qualified call bypasses virtual dispatch and runs the base version even though
            // the application overrides it.
            if (whole)
                app->Fw::AppBase::GetScreenTransformAt(layer, &x, &y, &sc, &lx, &ly);
            else
                app->GetScreenTransformAt(layer, &x, &y, &sc, &lx, &ly);
            EXPECT_EQ(x, cx) << layer << " " << whole;
            EXPECT_EQ(y, cy) << layer << " " << whole;
            EXPECT_EQ(sc, scale) << layer << " " << whole;
            // Layer 15 still has a place in the 16-entry arrays, while 16 and 40 lie outside and
            // must answer 0 instead of reading past the end.
            EXPECT_EQ(lx, layer < 16 ? ox[layer] : 0.0f) << layer << " " << whole;
            EXPECT_EQ(ly, layer < 16 ? oy[layer] : 0.0f) << layer << " " << whole;
        }
}

TEST_F(ScreenWidget, OverlayIsQueuedOnlyWithAlpha)
{
    hxScreen* s = dynamic_cast<hxScreen*>(MakeScreen());
    Fw::MemoryImage img;
    std::vector<uint32_t> px(1024 * 768, 0);
    img.SetPixels(px.data(), 1024, 768, false);
    Fw::Graphics g(&img);
    g.clipRect = Fw::Rect(0, 0, 1024, 768);
    Fw::WidgetManager* wm = app->widgetManager;

    s->SetPropertyTextByName("Color", "0xff102030", 0);
    // Entries left from earlier would be counted as the screen's own, so the queue is emptied
    // before the draw.
    wm->overlayQueue.clear();
    s->DrawContent(g);
    EXPECT_TRUE(wm->overlayQueue.empty());
    EXPECT_EQ(img.GetPixels()[0], 0xff102030u);

    s->SetPropertyTextByName("OverlayColor", "0x80000000", 0);
    s->DrawContent(g);
    ASSERT_EQ(wm->overlayQueue.size(), 1u);
    EXPECT_EQ(wm->overlayQueue[0].priority, 254);
    // DrawContent only queues the overlay. The blend happens in this call, so the pixels are
    // checked after it.
    s->DrawOverlayContent(g);
    // Black at half alpha halves the background.
    const uint32_t p = img.GetPixels()[0];
    // Alpha 0x80 is 128 of 255, slightly over half, so 0x10 comes to about 8 and 0x30 to about 24.
    // The tolerance of 1 absorbs the rounding.
    EXPECT_NEAR(int((p >> 16) & 0xFF), 0x10 / 2, 1);
    EXPECT_NEAR(int(p & 0xFF), 0x30 / 2, 1);
}

} // namespace
