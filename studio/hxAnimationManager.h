#pragma once
// The one animation manager: registers animations under their file names (or run-time
// names), loads a file on its first request, advances every registered animation once
// per game frame, and answers the animation messages of the editor bus.
//
// Releasing is safe at any time: an animation that is running its completion callback or
// applying a frame is unregistered at once and freed when it is done. Objects that keep
// a run-time animation keep its name or its hxAnimationHandle, never the pointer.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "studio/hxAnimation.h"
#include "studio/hxMessage.h"

// One point of a widget's path in the editor animation.
struct hxPathPoint {
    int x = 0;
    int y = 0;
    uint8_t onKey = 0;
    uint8_t hold = 0;
};

class hxAnimationManager {
public:
    hxAnimationManager();
    ~hxAnimationManager();

    // Made by hxInit, ended by hxShutdown.
    static hxAnimationManager* Get();
    static void Create();
    static void Destroy();

    // The animation registered under the name, loaded from that file on first use; null
    // when the file cannot be loaded (nothing is registered, the next request tries again).
    hxAnimation* GetAnimation(const std::string& fileName);
    // A new empty animation registered under the name. A name that is taken gives its
    // animation back stopped and emptied, so the caller always gets a registered one.
    hxAnimation* CreateAnimation(const std::string& name);
    void ReleaseAnimation(const std::string& name);
    void ReleaseAnimationObject(hxAnimation* animation);
    // The registered animation a handle names; null once it was released or replaced.
    hxAnimation* Resolve(const hxAnimationHandle& handle) const;
    bool IsRegistered(const std::string& name) const { return m_registry.count(name) != 0; }

    void UpdateAnimations();
    void StopAllAnimations();
    // Drops every animation whose name does not contain "mainmenu" (any letter case).
    void PurgeAnimations();
    int HandleMessage(const hxMessage* message);
    void GetEditorPath(const char* widget, std::vector<hxPathPoint>& out);

    hxAnimation* GetEditorAnimation() const { return m_editor.get(); }
    size_t Count() const { return m_registry.size(); }
    const std::map<std::string, std::unique_ptr<hxAnimation>>& Registry() const { return m_registry; }

    bool editorFlag = false;
    bool pathDisplay = true;
    int pathStartFrame = 0;
    int pathEndFrame = 1000;

private:
    // Frees the animation now, or once it is no longer busy.
    void Discard(std::unique_ptr<hxAnimation> animation);
    void FreeFinished();
    void NewEditorAnimation();
    // What UpdateAnimations' walk needs to know of the registry's changes during it.
    void NoteChange(const std::string& name, bool added);
    // Updates each of the names still registered, in turn.
    void UpdateByName(const std::vector<std::string>& names, double now);

    std::map<std::string, std::unique_ptr<hxAnimation>> m_registry;
    bool m_walking = false;
    int m_walkChanges = 0;
    std::string m_walkCursor;            // the name last updated
    std::vector<std::string> m_added;    // registered during the walk
    std::vector<std::string> m_removed;  // of the walk's names, removed during it
    std::unique_ptr<hxAnimation> m_editor;
    std::vector<std::unique_ptr<hxAnimation>> m_released;
};
