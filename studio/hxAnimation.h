#pragma once
// Keyframe animations of widget properties. Tracks address "widget|property" and hold
// keys (frame, flags, value text in the property's text form); showing a frame evaluates
// every track and hands the text to the widget. Every animation is also its own player:
// it plays a range of frames at 30 frames per second of game time times a speed factor,
// once or looped, and calls its completion functor once when a play that does not loop
// reaches its end.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "studio/hxCallbacks.h"
#include "studio/hxMessage.h"

class TiXmlDocument;
class TiXmlNode;
class hxWidget;
class hxAnimationManager;

// Key flags.
enum : int { kKeyHold = 1, kKeySelected = 2 };
// Controller types.
enum : int { kControllerLinear = 1, kControllerSpline = 2 };

constexpr float kAnimationFps = 30.0f;

struct hxAnimationKey {
    int frame = 0;
    int flags = 0;
    std::string value;
    // The value read the three ways the property types read it.
    int asInt = 0;
    uint32_t asColor = 0;
    double asFloat = 0.0;

    hxAnimationKey() = default;
    hxAnimationKey(int f, int fl, std::string v) : frame(f), flags(fl) { SetValue(std::move(v)); }
    void SetValue(std::string v);
};

class hxAnimationTrack {
public:
    int propertyType = 1;
    int controllerType = kControllerLinear;
    std::map<int, hxAnimationKey> keys;

    // The track's value at a frame (plus milliseconds toward the next); false before the
    // first key or between keys of an unknown controller type.
    bool GetValueAt(int frame, int milliseconds, std::string& text, bool* onKey, int* keyFlags) const;

    // Where the value goes: split from the track name once.
    std::string widgetName;
    std::string propertyName;
    // Resolved target, valid while the widget manager's generation is unchanged.
    mutable uint64_t cachedGeneration = ~uint64_t(0);
    mutable hxWidget* cachedWidget = nullptr;
    mutable int cachedIndex = -1;
};

// Text interpolation between two key values of a property type; nothing is written for
// other types (the text stays as it was).
void InterpolateKeyValue(const hxAnimationKey& a, int propertyType, const hxAnimationKey& b, float t,
                         std::string& out);
void InterpolateKeyValueSpline(const hxAnimationKey& p1, int propertyType, const hxAnimationKey* p0,
                               const hxAnimationKey& p2, const hxAnimationKey* p3, float s1, float s2, float t,
                               std::string& out);

// A reference to a registered animation that can never reach a released one: it resolves
// through hxAnimationManager::Resolve, to null once the animation is gone.
struct hxAnimationHandle {
    std::string name;
    uint64_t serial = 0;
    explicit operator bool() const { return serial != 0; }
};

class hxAnimation {
public:
    hxAnimation();
    ~hxAnimation();
    hxAnimation(const hxAnimation&) = delete;
    hxAnimation& operator=(const hxAnimation&) = delete;

    void Clear();
    bool Load(const std::string& path);
    bool LoadFromDocument(const TiXmlDocument& doc);
    bool Save(const std::string& path) const;
    // Milliseconds are clamped to 0..1000; with apply every track sets its property.
    void SetFrame(int frame, int milliseconds, bool apply);
    float GetCurrentFrame() const { return m_currentFrame; }
    int GetCurrentWholeFrame() const { return m_currentWholeFrame; }
    // Adds a key to "widget|property" (created with the type and linear control when new);
    // an existing key at that frame stays.
    void AddKey(const char* property, const char* widget, int propertyType, int frame, const char* value);
    void ApplyTrackValue(const std::string& trackName, const std::string& value, bool onKey, int keyFlags);
    void NotifyChanged();
    void ReportRanges();

    // ---- player ----
    // The animation owns the functor from here: it is called once and deleted at the end
    // of a play that does not loop, or deleted uncalled by Stop, a new play, a LoadState that
    // finds its record (one that does not keeps play and functor) or the animation's end.
    void Play(ThxFunctorBase* completion, bool loop);
    void PlayRange(int startFrame, int endFrame, bool loop, ThxFunctorBase* completion);
    void Replay(bool loop);
    void Stop();
    void StopLooping();
    void GoToEnd();
    bool IsPlaying() const { return !m_stopped; }
    bool IsLooping() const { return m_loop; }
    float GetDuration() const { return float(totalEnd) / kAnimationFps; }
    void SetSpeed(float speed) { m_speed = speed; }
    float GetSpeed() const { return m_speed; }
    const char* GetFileName() const { return m_fileName ? m_fileName->c_str() : nullptr; }
    void Update(double now);
    void SaveState(TiXmlNode* node, const char* elementName) const;
    int LoadState(const char* elementName, TiXmlNode* node, ThxFunctorBase* completion);
    bool HasCompletion() const { return m_completion != nullptr; }

    // Bus messages for the editor animation.
    int HandleEditorMessage(const hxMessage* message);

    // A handle of a registered animation (empty for an unregistered one).
    hxAnimationHandle GetHandle() const;
    uint64_t Serial() const { return m_serial; }
    // True while the animation runs its completion or applies a frame: releasing it then
    // is deferred until it is done.
    bool IsBusy() const { return m_busy > 0; }
    bool IsApplying() const { return m_applying; }

    std::map<std::string, hxAnimationTrack> tracks;
    int workingStart = 0;
    int workingEnd = 100;
    int totalStart = 0;
    int totalEnd = 100;
    bool bRealTime = true;

private:
    friend class hxAnimationManager;
    // Every change of the stopped flag goes through here: the manager that registered the
    // animation keeps the playing ones apart.
    void SetStopped(bool stopped);
    hxAnimationTrack& TrackFor(const std::string& name, int propertyType, int controllerType);
    void ApplyToTrack(hxAnimationTrack* track, const std::string& trackName, const std::string& value, bool onKey,
                      int keyFlags);

    float m_currentFrame = 0.0f;
    int m_currentWholeFrame = -1;
    bool m_stopped = true;
    bool m_loop = false;
    int m_playStart = 0;
    int m_playEnd = 0;
    double m_playStartTime = 0.0;
    std::unique_ptr<ThxFunctorBase> m_completion;
    bool m_applying = false;
    float m_speed = 1.0f;
    const std::string* m_fileName = nullptr; // the registry's key
    hxAnimationManager* m_owner = nullptr;    // the manager registering it, while it does
    uint64_t m_serial;
    int m_busy = 0;
    std::string m_scratch;
};
