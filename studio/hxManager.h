#pragma once
// hxManager: the one registry of all studio widgets. It owns the name map through which
// every part of the game finds a widget, creates widgets of registered classes, deletes
// and renames them, remembers which widgets each layout created, keeps the fourteen
// display layers and their scrolling, and carries the studio message bus.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "graphics/Rect.h"
#include "studio/hxMessage.h"
#include "studio/hxWidget.h"

namespace Fw {
class AppBase;
class Widget;
}
class TiXmlElement;
class TiXmlDocument;
class hxAnimation;

using hxWidgetSet = std::set<hxWidget*>;
using hxCreator = hxWidget* (*)(const hxCreateInfo& info);

constexpr int kLayerCount = 14;
constexpr int kBaseLayoutWidth = 1024;

// What game code hooks in when widgets are cleared outside editor mode (the hint
// manager's skip mode, the inventory's flights, the journal flag).
using hxClearWidgetsHook = void (*)();

// Where a loaded layout goes in the order of what is drawn and clicked: its widgets' zOrders
// are raised into low..high (0: the layout keeps its own). Asked again with `holds` when the
// code holds the game with it: a window that holds needs a band even where its layout has none.
struct hxLayoutOrder {
    int low = 0;
    int high = 0;
};
using hxLayoutOrderFn = hxLayoutOrder (*)(const std::string& layoutKey, bool holds);

class hxManager {
public:
    using NameMap = std::map<std::string, hxWidget*>;
    using LayoutMap = std::map<std::string, hxWidgetSet>;
    using EditorCallback = int (*)(const hxMessage* message, int flags, const char* name);

    hxManager(Fw::AppBase* app, bool editorMode);
    ~hxManager();

    // The process-wide manager made by hxInit; null before.
    static hxManager* Get() { return s_instance; }

    bool IsEditorMode() const { return m_editorMode; }
    void SetEditorMode(bool on) { m_editorMode = on; }
    Fw::AppBase* GetApp() const { return m_app; }

    // The bus: the manager first (its answer does not stop the delivery), then the editor
    // callback, the animation manager and the addressed widgets; the first non-zero
    // answer among these ends the delivery. flags: kBusSelected, kBusAll, kBusNamed.
    int SendMessage(const hxMessage* message, int flags, const char* name);
    int HandleMessage(const hxMessage* message);

    // Widgets. A name that is already taken keeps its widget and nothing new is made: the
    // existing widget comes back when its class is the one asked for, else null.
    hxWidget* CreateWidget(const char* className, const char* name, hxWidget* parent, const char* layoutPath);
    // A miss is reported to lookupMissProbe: the game looks up what its data should hold.
    hxWidget* FindWidget(const std::string& name) const;
    // For a look-up whose miss is normal (a widget that only some screens or states have).
    hxWidget* FindWidgetIfAny(const std::string& name) const;
    // The widget named "Screen", which every draw asks for: looked up again only after a
    // name entered or left the map.
    hxWidget* ScreenWidget() const;
    // Also removes the widget from every layout set, so closing its layout later is safe.
    void DeleteWidget(const std::string& name);
    void RenameWidget(const std::string& oldName, const std::string& newName);
    void ClearWidgets();
    const NameMap& GetWidgets() const { return m_widgets; }

    // Windows that hold the game. The code that opens a window says that it holds what lies
    // under it (HoldGame, after its layout loaded): it goes above every other window that holds
    // the game, inside its band, and its lowest widget becomes the base of a layer of the
    // application's one modal stack, where the framework's dialogs stack too, in the order they
    // opened. Nothing under the topmost layer takes a click, the focus or a key. Closing the
    // layout (or its last widget going) takes its layer away, and the one below holds again.
    // False when the layout is not loaded (or has no widget).
    bool HoldGame(const std::string& key);
    // Whether the manager holds the game with that layout.
    bool HoldsGame(const std::string& key) const;
    // The held layouts, in the order they opened.
    std::vector<std::string> HeldLayouts() const;
    // Of the layouts that hold the game, the one opened last ("" / null when none), whether
    // or not a framework dialog lies above it.
    const std::string& HoldingLayout() const;
    hxWidgetSet* HoldingWindow();
    // The held layout whose layer is the topmost of the modal stack ("" when none is, a
    // framework dialog's being above or no layer up): what takes the keys.
    const std::string& TopHoldingLayout() const;
    // Whether the framework widget is, or lies inside, a widget of the holding window.
    bool InHoldingWindow(const Fw::Widget* fw) const;
    // Gives each held window's layer its lowest widget as the base, as the widgets stand (the
    // game calls it each frame, so that a window's widgets re-sorted by their zOrders keep
    // their base); it touches no other layer.
    void RefreshHoldingWindow();
    // Gives the set's widgets the zOrders base, base + 1, ... in their order (equal zOrders
    // stay equal).
    static void RankLayout(hxWidgetSet& set, int base);

    // Layout sets.
    void CloseLayout(const std::string& key);
    hxWidgetSet* GetLayout(const std::string& key);
    void DetachWidgetFromLayouts(const std::string& name);
    std::string FindLayoutOfWidget(const std::string& name) const;
    const LayoutMap& GetLayouts() const { return m_layouts; }

    // Layers (index 0..13; others do nothing or give 0).
    float GetLayerOffsetX(int i) const;
    float GetLayerOffsetY(int i) const;
    float GetLayerScrollX(int i) const;
    void SetLayerRect(int i, const Fw::Rect& rect);
    void GetLayerRect(Fw::Rect* out, int i) const;
    void ResetLayerRect(int i);
    void ResetAllLayerRects();
    int GetLayerWidth(int i);
    int GetWidestLayer();
    int GetScrollRange();
    void ScrollLayers(float position);
    int GetScreenMarginX() const;
    void ApplyAllPositions();
    void UpdateVideoFrames();

    // Layout files.
    bool LoadLayout(const std::string& file, bool allScreenProperties);
    bool CreateWidgetFromElement(const TiXmlElement* element, hxWidgetSet* set, bool allScreenProperties,
                                 const char* layoutPath);
    bool LoadWidgetFromLayout(const TiXmlDocument* document, const std::string& name);
    // The loading steps after the document was read (also used by the fuzz target).
    bool LoadLayoutDocument(const TiXmlDocument* document, const std::string& file, bool allScreenProperties,
                            double startTime = 0.0);
    bool SaveLayout(const std::string& file);
    static hxCreator FindClass(const std::string& className);

    // Particle presets: numbered copies of the particle-tail layout's emitters.
    int SpawnParticlePreset();
    void RemoveParticlePreset(int n);
    // The widgets of preset n (recorded under ParticlePresetKey(n)); null when there is none.
    hxWidgetSet* GetParticlePreset(int n);
    static std::string ParticlePresetKey(int n);
    void RemoveAllParticlePresets();
    void AddParticlePresetKey(const char* property, const char* value, int n, hxAnimation* animation, int frame);

    // Starts the external editor (editor mode only); false when it is not available.
    bool StartExternalEditor();

    void* editorModule = nullptr;
    EditorCallback editorCallback = nullptr;
    int particlePresetCounter = 1;
    // Changes whenever a name enters or leaves the name map, so that a cached look-up
    // (an animation track's widget) knows it is still good.
    uint64_t widgetGeneration = 0;
    int baseWidth = kBaseLayoutWidth;
    hxClearWidgetsHook clearWidgetsHook = nullptr;
    hxLayoutOrderFn layoutOrder = nullptr;
    // Called with the name of every FindWidget that finds nothing (diagnostics).
    std::function<void(const std::string& name)> lookupMissProbe;
    // Called with every layout text a label looks up, and its section (diagnostics).
    std::function<void(const std::string& text, const std::string& section)> labelTextProbe;

private:
    friend void hxInit(Fw::AppBase* app, bool editorMode, const std::filesystem::path& watchFolder);
    friend void hxShutdown();
    static hxManager* s_instance;

    hxWidget* DeliverNamed(const char* name) const;
    void EraseFromMap(NameMap::iterator it);
    void DeleteEntry(NameMap::iterator it, bool fixParents);
    void OrderLoadedLayout(const std::string& key);

    Fw::AppBase* m_app;
    bool m_editorMode;
    NameMap m_widgets;
    mutable hxWidget* m_screenWidget = nullptr;
    mutable uint64_t m_screenGeneration = ~uint64_t(0);
    LayoutMap m_layouts;
    float m_layerOffsetX[kLayerCount] = {};
    float m_layerOffsetY[kLayerCount] = {};
    Fw::Rect m_layerRects[kLayerCount];
    // Positions of the walks over the name map that are running (bus deliveries, update
    // walks); erasing the entry under one moves it on.
    std::vector<NameMap::iterator*> m_walks;
    // The layouts up that hold the game, in the order they opened, each with the base of its
    // layer in the application's modal stack (the entry's address names the layer).
    struct HeldWindow {
        std::string key;
        Fw::Widget* base = nullptr;
    };
    std::list<HeldWindow> m_holding;
    void ReleaseHold(std::list<HeldWindow>::iterator it);
};

// Layout coordinates of the mouse.
int GetMouseX();
int GetMouseY();

void SetLayoutProperty(hxWidgetSet* set, const char* property, const std::string& text);
// Lets clicks pass through widgets the game puts over a scene at run time: "IgnoreMouseClicks"
// 1 and the framework widget made mouse-invisible, which also covers the classes without that
// property (particle sources and ropes, whose widgets span the whole strip).
void hxIgnoreMouseClicks(hxWidget* w);
void hxIgnoreMouseClicks(hxWidgetSet* set);
void AddWidgetToSet(hxWidgetSet* set, hxWidget* widget);
void RemoveWidgetFromSet(hxWidget* widget, hxWidgetSet* set);

// The class registry; the first registration of a name wins.
void hxRegisterClass(const char* className, hxCreator creator);
const std::map<std::string, hxCreator>& hxGetClassRegistry();
// Registers the ten widget classes in their fixed order.
void hxRegisterWidgetClasses();

// Starts the studio layer: classes, resource cache (watching watchFolder for changed files
// unless it is empty), animation manager, widget manager, layout-document cache; editor start
// in editor mode. A second call keeps the cache and the manager that exist.
void hxInit(Fw::AppBase* app, bool editorMode, const std::filesystem::path& watchFolder = {});
// Ends it (tests and orderly exit): every widget, animation, cached document and image goes.
void hxShutdown();
