#pragma once
// Random ambient one-shots of a scene: each group is a set of sound-effect keys, one of
// which plays at a random moment of game time within the group's interval, again and again
// while the scene calls Update. Runs on the main thread.
#include <string>
#include <vector>

class TSoundEffects;

class TRandomSoundGroups {
public:
    struct Group {
        std::vector<std::string> keys;
        float nextTime = 0;
        float minInterval = 0;
        float maxInterval = 0;
    };

    // The effects are reached through the table the game installs (may be null: nothing plays).
    explicit TRandomSoundGroups(TSoundEffects* effects = nullptr) : m_effects(effects) {}
    void SetEffects(TSoundEffects* effects) { m_effects = effects; }

    // Copies the first count keys; a group without keys is not added.
    void AddGroup(const std::string* keys, int count, float minimum, float maximum);
    void ScheduleAll();
    void Update();
    void Clear() { m_groups.clear(); }
    const std::vector<Group>& Groups() const { return m_groups; }

private:
    float RandomInterval(const Group& g) const;

    TSoundEffects* m_effects;
    std::vector<Group> m_groups;
};
