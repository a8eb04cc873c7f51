/*
 * Plays random sounds from groups that each run on their own timer in game time. AddGroup leaves
 * nextTime at zero, ScheduleAll draws the first delays, and Update plays the groups that are due
 * and draws their next delay. Without ScheduleAll, a new group is due as soon as game time passes
 * zero.
 */
#include "sound/RandomSoundGroups.h"

#include "platform/Random.h"
#include "sound/SoundEffects.h"
#include "sound/SoundEngine.h"

void TRandomSoundGroups::AddGroup(const std::string* keys, int count, float minimum, float maximum)
{
    if (!keys || count <= 0)
        return;
    Group g;
    g.keys.assign(keys, keys + count);
    g.minInterval = minimum;
    g.maxInterval = maximum;
    m_groups.push_back(std::move(g));
}

float TRandomSoundGroups::RandomInterval(const Group& g) const
{
    // If Rand gives 16384, r is about 0.5, so an interval of 10 to 30 yields a delay of about 20.
    const float r = float(platform::Rand()) * (1.0f / 32767.0f);
    return g.minInterval + r * (g.maxInterval - g.minInterval);
}

void TRandomSoundGroups::ScheduleAll()
{
    const float now = SndGameTime();
    for (Group& g : m_groups)
        g.nextTime = now + RandomInterval(g);
}

void TRandomSoundGroups::Update()
{
    const float now = SndGameTime();
    for (Group& g : m_groups) {
        if (!(now > g.nextTime))
            continue;
        const std::string& key = g.keys[size_t(platform::Rand()) % g.keys.size()];
        if (m_effects)
            m_effects->PlaySound(key, false);
        g.nextTime = now + RandomInterval(g);
    }
}
