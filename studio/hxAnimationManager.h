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
#include <string_view>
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
    // The registered animations that play: all a frame's update walks.
    size_t PlayingCount() const { return m_playing.size(); }
    // How many animations the last UpdateAnimations updated (nested passes included).
    size_t LastPassUpdates() const { return m_passUpdates; }
    const std::map<std::string, std::unique_ptr<hxAnimation>>& Registry() const { return m_registry; }

    bool editorFlag = false;
    bool pathDisplay = true;
    int pathStartFrame = 0;
    int pathEndFrame = 1000;

private:
    friend class hxAnimation;
    // Called by an animation this manager registered when it starts or stops playing.
    void NotePlaying(hxAnimation* animation);
    // Takes the entry out of the registry (and out of the playing ones).
    std::unique_ptr<hxAnimation> Unregister(std::map<std::string, std::unique_ptr<hxAnimation>>::iterator it);
    hxAnimation* Register(const std::string& name, std::unique_ptr<hxAnimation> animation);
    // Frees the animation now, or once it is no longer busy.
    void Discard(std::unique_ptr<hxAnimation> animation);
    void FreeFinished();
    void NewEditorAnimation();
    // What UpdateAnimations' walk needs to know of the registry's changes during it.
    void NoteChange(const std::string& name, bool added);
    // Updates the playing animations in name order, each looked up after the last one's
    // update (which may start, stop, register or release others); with skipAdded, those
    // registered during the outermost pass wait for the next.
    void UpdatePlaying(double now, bool skipAdded);

    std::map<std::string, std::unique_ptr<hxAnimation>> m_registry;
    // The registry's playing animations, by views of their registry keys. The registry keeps
    // every animation any scene loaded, stopped once it was left, so a frame walks only these.
    std::map<std::string_view, hxAnimation*, std::less<>> m_playing;
    size_t m_passUpdates = 0;
    bool m_walking = false;
    std::vector<std::string> m_added;    // registered during the walk
    std::vector<std::string> m_removed;  // of the walk's names, removed during it
    std::unique_ptr<hxAnimation> m_editor;
    std::vector<std::unique_ptr<hxAnimation>> m_released;
};
