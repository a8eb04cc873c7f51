/*
 * Drives the list, edit, check box and slider widgets the way a layout does: each is made by class
 * name and set up through text properties. Drawing goes to a recording target, dest, and images
 * come by name from res, so the tests can check which picture a widget chose and where it was put.
 * Mouse presses are sent straight to the widget, and their effect is read from a callback or
 * listener that counts them.
 */
#include "studio/hxCallbacks.h"
#include "studio/hxFrameworkWidgets.h"
#include "tests/studio/WidgetTestKit.h"

namespace {

using widgettest::DrawCall;

class FrameworkWidgets : public widgettest::WidgetTest {
protected:
    static std::string Text(hxWidget* w, const char* property)
    {
        // Starts empty, so a lookup that writes nothing reads as an empty string.
        std::string out;
        w->GetPropertyTextByName(property, out);
        return out;
    }
};

TEST_F(FrameworkWidgets, ListDefaultsAndItemImages)
{
    res.AddImage("item", 90, 18);
    hxListWidget* list = Make<hxListWidget>("List", "list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetPropertyCount(), 25);
    EXPECT_EQ(Text(list, "Interval"), "20");
    EXPECT_EQ(Text(list, "Centered"), "0");
    EXPECT_EQ(Text(list, "Color_TEXT"), "0xc8ffc8c8");
    EXPECT_EQ(list->lines, (std::vector<std::string>{"Test 1", "Test 2", "Test 3"}));
    EXPECT_EQ(list->width, 100);
    EXPECT_TRUE(list->HasClickAction());

    list->SetPropertyTextByName("ItemImage", "item", 0);
    list->SetPropertyTextByName("TopOffset", "10", 0);
    list->SetPropertyTextByName("Centered", "1", 0);
    EXPECT_EQ(list->justification, 1);
    Draw(list);
    // The three default lines give one stretched image each, 20 apart as the default Interval
    // says. The list's own y is taken off, so the numbers do not depend on where the list stands.
    std::vector<int> ys;
    for (const DrawCall& c : dest.Of("stretch"))
        ys.push_back(c.dest.y - int(list->y));
    EXPECT_EQ(ys, (std::vector<int>{14, 34, 54}));
}

TEST_F(FrameworkWidgets, ListRightPressSelectsButRunsNoCallback)
{
    struct Rec {
        int n = 0;
        void On(hxCallbackArgs*) { ++n; }
    } rec;
    ThxFunctor<Rec> f(&rec, &Rec::On);
    hxRegisterCallback::RegisterCallback("listClick", &f);
    hxListWidget* list = Make<hxListWidget>("List", "list");
    list->SetPropertyTextByName("OnClickCallback", "listClick", 0);
    list->MouseMove(10, 25);
    // The third argument is the button: the press with 1 leaves the callback count at 0, and the
    // same press with 0 raises it to 1.
    list->MouseDownButton(10, 25, 1, 1);
    EXPECT_EQ(rec.n, 0);
    list->MouseDownButton(10, 25, 0, 1);
    EXPECT_EQ(rec.n, 1);
    // The functor and its recorder are locals, so the name must go before they do.
    hxRegisterCallback::UnregisterCallback("listClick");
}

TEST_F(FrameworkWidgets, EditColourSetsSelectionColours)
{
    hxEditWidget* edit = Make<hxEditWidget>("Edit", "edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Text(edit, "Color"), "0xff000000");
    EXPECT_EQ(Text(edit, "BackColor"), "0x01010101");
    EXPECT_EQ(edit->width, 0);
    edit->SetPropertyTextByName("Color", "0xff000000", 0);
    EXPECT_EQ(edit->GetColor(3), Fw::Color(0, 0, 0, 255));
    EXPECT_EQ(edit->GetColor(4), Fw::Color(255, 255, 255, 255));
    // Colour 4 is the inverse of the colour set, with the same alpha: 0x10, 0x20, 0x30 become
    // 255-16 = 239, 255-32 = 223 and 255-48 = 207, and alpha 0x80 stays 128.
    edit->SetPropertyTextByName("Color", "0x80102030", 0);
    EXPECT_EQ(edit->GetColor(4), Fw::Color(239, 223, 207, 128));

    // Setting the text must leave the caret where it was.
    edit->caretPos = 2;
    edit->SetPropertyTextByName("Text", "hello", 0);
    EXPECT_EQ(edit->text, "hello");
    EXPECT_EQ(edit->caretPos, 2);
    // The property reads the live text, not the string last set through it.
    edit->text = "typed";
    EXPECT_EQ(Text(edit, "Text"), "typed");
    edit->SetPropertyTextByName("Middle", "0", 0);
    EXPECT_FALSE(edit->centred);
}

struct CheckRecorder : Fw::CheckboxListener {
    std::vector<std::pair<int, bool>> calls;
    void CheckboxChecked(int id, bool checked) override { calls.emplace_back(id, checked); }
};

TEST_F(FrameworkWidgets, CheckBoxPropertiesCallNoListener)
{
    hxCheckBox* box = Make<hxCheckBox>("CheckBox", "box");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->HasClickAction());
    CheckRecorder rec;
    // Attached before the properties are set, so a call made by setting IsChecked would be
    // recorded.
    box->listener = &rec;
    box->SetPropertyTextByName("ID", "7", 0);
    box->SetPropertyTextByName("IsChecked", "1", 0);
    EXPECT_TRUE(box->checked);
    EXPECT_TRUE(rec.calls.empty());
    box->MouseDownButton(1, 1, 0, 1);
    ASSERT_EQ(rec.calls.size(), 1u);
    // The box was checked by its property, so the click turns it off and reports false together
    // with the ID set above.
    EXPECT_EQ(rec.calls[0], (std::pair<int, bool>(7, false)));
    EXPECT_EQ(Text(box, "IsChecked"), "0");
}

TEST_F(FrameworkWidgets, CheckBoxDrawsItsImagesInTheCombinedColour)
{
    res.AddImage("on", 20, 20);
    hxCheckBox* box = Make<hxCheckBox>("CheckBox", "box");
    box->SetPropertyTextByName("Width", "20", 0);
    box->SetPropertyTextByName("Height", "20", 0);
    box->SetPropertyTextByName("CheckedImage", "on", 0);
    box->SetPropertyTextByName("IsChecked", "1", 0);
    box->SetPropertyTextByName("AnimColor", "0x80ffffff", 0);
    Draw(box);
    EXPECT_EQ(box->checkedImage, res.images["on"].get());
    dest.calls.clear();
    // AnimColor is still half opaque, but a Color with zero alpha makes the combined colour
    // invisible, and then no draw call may be made at all.
    box->SetPropertyTextByName("Color", "0x00ffffff", 0);
    Draw(box);
    EXPECT_TRUE(dest.calls.empty());
}

TEST_F(FrameworkWidgets, SliderThumbOverImageUpToTheRightEdge)
{
    res.AddImage("thumb", 10, 10);
    res.AddImage("over", 10, 10);
    hxSlider* slider = Make<hxSlider>("Slider", "slider");
    ASSERT_NE(slider, nullptr);
    slider->SetPropertyTextByName("Left", "100", 0);
    slider->SetPropertyTextByName("Top", "50", 0);
    slider->SetPropertyTextByName("Width", "200", 0);
    slider->SetPropertyTextByName("Height", "20", 0);
    slider->SetPropertyTextByName("ThumbImage", "thumb", 0);
    Fw::WidgetManager* wm = app->widgetManager;
    ASSERT_NE(wm, nullptr);
    const int margin = Mgr().GetScreenMarginX();
    // Left 100 plus Width 200 gives 300, and the screen margin is added because the mouse position
    // is kept in screen coordinates. The right edge counts as inside: 300 shows the over image,
    // 301 below does not.
    wm->lastMouseX = 300 + margin; // the right edge
    wm->lastMouseY = 60;
    Draw(slider);
    // The mouse is over the slider, but without an over image the plain thumb stays.
    EXPECT_EQ(slider->thumbImage, res.images["thumb"].get()); // no over image set
    slider->SetPropertyTextByName("ThumbOverImage", "over", 0);
    Draw(slider);
    EXPECT_EQ(slider->thumbImage, res.images["over"].get());
    wm->lastMouseX = 301 + margin;
    Draw(slider);
    EXPECT_EQ(slider->thumbImage, res.images["thumb"].get());
}

TEST_F(FrameworkWidgets, ZOrderWithoutParentOnlyStores)
{
    hxSlider* slider = Make<hxSlider>("Slider", "slider");
    slider->SetPropertyTextByName("zOrder", "5", 0);
    EXPECT_EQ(slider->zOrder, 5);
    EXPECT_EQ(Text(slider, "zOrder"), "5");
}

} // namespace
