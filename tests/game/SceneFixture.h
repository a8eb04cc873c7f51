#pragma once
// A started game with one test layout of bitmaps and labels, and a bare scene object bound
// to the application's find-list, inventory, cursor and hint manager.
#include "GameFixture.h"

#include "game/GameCursor.h"
#include "game/HiddenObjectsList.h"
#include "studio/hxAnimationManager.h"

#include <map>
#include <string>
#include <vector>

namespace gvtest {

struct TestWidget {
    std::string cls;
    std::string name;
    std::map<std::string, std::string> props;
};

inline std::string SceneLayoutXml(const std::vector<TestWidget>& widgets)
{
    std::string xml = "<?xml version=\"1.0\" ?>\n<WidgetLayout version=\"1\">\n"
                      "  <Widget class=\"Screen\" name=\"Screen\"><Color value=\"0xff203040\" /></Widget>\n";
    for (const TestWidget& w : widgets) {
        xml += "  <Widget class=\"" + w.cls + "\" name=\"" + w.name + "\">";
        for (const auto& [k, v] : w.props)
            xml += "<" + k + " value=\"" + v + "\" />";
        xml += "</Widget>\n";
    }
    return xml + "</WidgetLayout>\n";
}

inline TestWidget Bitmap(const std::string& name, int left, int top, int width, int height)
{
    return {"Bitmap", name,
            {{"Left", std::to_string(left)}, {"Top", std::to_string(top)}, {"Width", std::to_string(width)},
             {"Height", std::to_string(height)}}};
}

inline TestWidget Label(const std::string& name, int left = 0, int top = 0, int width = 200, int height = 20)
{
    return {"TextLabel", name,
            {{"Text", ""}, {"Left", std::to_string(left)}, {"Top", std::to_string(top)},
             {"Width", std::to_string(width)}, {"Height", std::to_string(height)}}};
}

class TBareScene : public THiddenObjectGame {
public:
    void OnAllHiddenObjectsFound() override { ++allFound; }
    int allFound = 0;
};

class SceneFixture : public GameFixture {
protected:
    // Starts the game with the widgets in "screen\test\layout.xml" loaded, and binds a scene.
    void StartScene(const std::vector<TestWidget>& widgets)
    {
        PutStartFiles();
        Put("screen\\test\\layout.xml", SceneLayoutXml(widgets));
        StartApp();
        // The logo's completion would move the game on and close the test layout.
        hxAnimationManager::Get()->StopAllAnimations();
        ASSERT_TRUE(hxManager::Get()->LoadLayout("screen\\test\\layout.xml", false));
        scene = std::make_unique<TBareScene>();
        scene->SetHiddenObjectsList(&app->ObjectsList());
        scene->SetInventory(&app->Inventory());
        scene->SetCursor(&app->GameCursor());
        scene->SetHintManager(&app->HintManager());
    }

    void TearDown() override
    {
        scene.reset();
        GameFixture::TearDown();
    }

    hxWidget* W(const std::string& name) { return hxManager::Get()->FindWidget(name); }
    std::string Prop(const std::string& widget, const char* property)
    {
        std::string out;
        if (hxWidget* w = W(widget))
            w->GetPropertyTextByName(property, out);
        return out;
    }
    void Fire(const std::string& callback, const std::string& widget)
    {
        hxCallbackArgs args;
        args.sender = W(widget);
        hxRegisterCallback::Run(callback, &args);
    }

    std::unique_ptr<TBareScene> scene;
};

// Widgets of the text find-list: nine big and twelve small labels, the centre text.
inline std::vector<TestWidget> ListWidgets()
{
    std::vector<TestWidget> out;
    for (int i = 1; i <= 9; ++i)
        out.push_back(Label("HOList_BItem" + std::to_string(i), 100 * i, 700, 90, 20));
    for (int i = 1; i <= 12; ++i)
        out.push_back(Label("HOList_Item" + std::to_string(i), 80 * i, 720, 70, 16));
    out.push_back(Label("gamemenu_centraltext", 300, 650, 400, 20));
    return out;
}

} // namespace gvtest
