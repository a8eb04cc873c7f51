#pragma once
// What the lodge hall (18), its mosaic (18P1) and the upper floor (19) share beyond the
// chapter-neutral base: the small puzzles inside a location's zoom or view, which borrow the
// HUD's skip control under a callback name of their own, and the items whose last use of
// several takes them from the inventory.
#include "scenes/common/LocationScene.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

class ThxFunctorBase;

// The hall and the upper floor: the tester's items come before the zooms close, and the
// lodge's own ambience is chosen whatever the train does (the lodge is never on it).
class TLodgeLocation : public TLocationScene {
public:
    using TLocationScene::TLocationScene;
    void Enter() override;
};

// A named skip callback held for the scene object's life; the name is freed at its end only
// while it is still this object's (a newer scene object may hold it).
class TLodgeSkip {
public:
    TLodgeSkip(const char* name, std::function<void()> onSkip);
    ~TLodgeSkip();
    TLodgeSkip(const TLodgeSkip&) = delete;
    TLodgeSkip& operator=(const TLodgeSkip&) = delete;

    const char* Name() const { return m_name; }
    // Skip mode on with the time already spent and the puzzle's instruction in the HUD.
    void Begin(float spent, const std::string& instruction) const;
    // The time spent so far (0 outside skip mode); skip mode off and no instruction.
    static float End();
    // The time spent so far while this scene is the current screen in skip mode, else spent.
    static float Spent(const TChapterScene* scene, float spent);

private:
    const char* m_name;
    std::unique_ptr<ThxFunctorBase> m_functor;
};

// A zoom's appear animation shows every widget of its layout: the items (and their sparkles)
// not yet lying there are hidden again until the scene registers them.
struct TZoomItem {
    const char* widget;
    const char* sparkle;
};
void HideItemsNotLaidOut(TChapterScene& scene, std::initializer_list<TZoomItem> items);

// A use spot's row when its item is carried (sound, flag, animation, the item taken, the spot
// removed as the row says, the sparkles refreshed), then the next spot it opens (null none);
// false, doing nothing, for another spot or another item.
bool UseOpening(TChapterScene& scene, const TUseSpot& row, const std::string& clicked, const char* next);
