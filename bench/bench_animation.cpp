// One game frame of playing keyframe animations over a screen of widgets.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"

namespace {

// 50 looping animations; state.range(0) tracks each, spread over 1000 widgets.
void BM_AnimationFrame(benchmark::State& state)
{
    // The sink drops each message, so text logged during set-up or updates costs no output time in
    // the measured frames.
    platform::SetLogSink([](std::string_view) {});
    hxGameClock::Start();
    hxInit(nullptr, false);
    hxManager& m = *hxManager::Get();
    const char* properties[] = {"AnimScale", "AnimColor", "Left", "Visible"};
    const int types[] = {3, 2, 3, 1};
    const char* values[][3] = {{"1.0", "1.5", "0.5"},
                               {"0x00ffffff", "0xffffffff", "0x80ff8000"},
                               {"0", "300", "120"},
                               {"0", "1", "1"}};
    for (int i = 0; i < 1000; ++i) {
        hxWidget* w = m.CreateWidget("Bitmap", ("W" + std::to_string(i)).c_str(), nullptr, "");
        for (int p = 0; p < 4; ++p)
            w->SetPropertyTextByName(properties[p], values[p][0], 0);
    }
    hxAnimationManager& anims = *hxAnimationManager::Get();
    const int tracksEach = int(state.range(0));
    for (int a = 0; a < 50; ++a) {
        hxAnimation* anim = anims.CreateAnimation("anim" + std::to_string(a));
        for (int t = 0; t < tracksEach; ++t) {
            // Spreads the tracks: animation 2, track 5 gives (194 + 65) % 1000 = widget 259 with
            // property 5 % 4 = 1, "AnimColor". Since 13 and 1000 share no factor, the tracks of
            // one animation land on different widgets up to 1000 tracks.
            const int widget = (a * 97 + t * 13) % 1000;
            const int p = t % 4;
            const std::string name = "W" + std::to_string(widget);
            for (int k = 0; k < 3; ++k)
                anim->AddKey(properties[p], name.c_str(), types[p], k * 30, values[p][k]);
            if (t % 2)
                anim->tracks.rbegin()->second.controllerType = kControllerSpline;
        }
        // The keys sit at 0, 30 and 60, so the end must match the last one, k = 2 times 30.
        anim->totalEnd = 60;
        anim->Play(nullptr, true);
    }
    // Everything above runs once per call of the benchmark; the timed part is one update of all 50
    // animations per iteration.
    for (auto _ : state)
        anims.UpdateAnimations();
    state.counters["tracks"] = double(50 * tracksEach);
    hxShutdown();
}
// With 4 tracks an animation uses each property once, 200 tracks in total; with 200 the total is
// 10000.
BENCHMARK(BM_AnimationFrame)->Arg(4)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
