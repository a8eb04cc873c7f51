#include "game/GameAnim.h"

#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "studio/hxXml.h"

#include <tinyxml.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// Until the studio layer's players are in, the game keeps its own small player: it reads
// the play range of an animation file and runs it on the game time at 30 frames a second.
// Tracks are not applied to widgets.
namespace {

struct Player {
    int startFrame = 0;
    int endFrame = 100;
    bool playing = false;
    bool loop = false;
    double startTime = 0.0;
    float frame = 0.0f;
    std::unique_ptr<ThxFunctorBase> completion;
};

std::map<std::string, std::unique_ptr<Player>>& Players()
{
    static std::map<std::string, std::unique_ptr<Player>> players;
    return players;
}

Player* Find(const std::string& file)
{
    auto it = Players().find(file);
    return it == Players().end() ? nullptr : it->second.get();
}

Player* LoadPlayer(const std::string& file)
{
    if (Player* p = Find(file))
        return p;
    TiXmlDocument doc;
    if (!LoadXmlFile(doc, file))
        return nullptr;
    const TiXmlElement* root = doc.RootElement();
    if (!root || root->ValueStr() != "AnimationContainer")
        return nullptr;
    auto p = std::make_unique<Player>();
    if (const TiXmlElement* range = root->FirstChildElement("TotalRange")) {
        ReadXmlIntAttribute(range, "start", &p->startFrame);
        ReadXmlIntAttribute(range, "end", &p->endFrame);
    }
    if (p->endFrame < p->startFrame)
        p->endFrame = p->startFrame;
    Player* raw = p.get();
    Players()[file] = std::move(p);
    return raw;
}

} // namespace

namespace GameAnim {

bool Load(const std::string& file)
{
    return LoadPlayer(file) != nullptr;
}

bool Play(const std::string& file, ThxFunctorBase* completion, bool loop)
{
    std::unique_ptr<ThxFunctorBase> owned(completion);
    Player* p = LoadPlayer(file);
    if (!p)
        return false;
    p->completion = std::move(owned);
    p->playing = true;
    p->loop = loop;
    p->startTime = GetGameTime();
    p->frame = float(p->startFrame);
    return true;
}

void Stop(const std::string& file)
{
    if (Player* p = Find(file)) {
        p->playing = false;
        p->completion.reset();
    }
}

bool IsPlaying(const std::string& file)
{
    const Player* p = Find(file);
    return p && p->playing;
}

float CurrentFrame(const std::string& file)
{
    const Player* p = Find(file);
    return p ? p->frame : -1.0f;
}

void StopAll()
{
    for (auto& [name, p] : Players()) {
        p->playing = false;
        p->completion.reset();
    }
}

void UpdateAll()
{
    const double now = GetGameTime();
    // A completion may play, stop or reset animations: collect the finished ones first.
    std::vector<std::string> finished;
    for (auto& [name, p] : Players()) {
        if (!p->playing)
            continue;
        const int length = p->endFrame - p->startFrame;
        double frames = (now - p->startTime) * 30.0;
        if (frames < 0.0)
            frames = 0.0;
        if (frames >= length) {
            if (p->loop && length > 0) {
                frames = std::fmod(frames, double(length));
            } else {
                frames = length;
                finished.push_back(name);
            }
        }
        p->frame = float(p->startFrame + frames);
    }
    for (const std::string& name : finished) {
        Player* p = Find(name);
        if (!p || !p->playing)
            continue;
        p->playing = false;
        std::unique_ptr<ThxFunctorBase> done = std::move(p->completion);
        if (done) {
            hxCallbackArgs args;
            done->Call(&args);
        }
    }
}

void Reset()
{
    Players().clear();
}

} // namespace GameAnim
