#pragma once
// One frame of the game as the benchmarks run it on the fake clock: the clock moves on,
// input is taken, one update step runs; and a drawn frame that is always due.
#include <cstdint>

#include "game/GameApp.h"
#include "platform/Clock.h"

namespace benchgame {

inline void Step(GameApp& app, platform::FakeClock& clock, uint32_t ms)
{
    clock.Advance(ms);
    app.PumpWindowMessages();
    while (app.ProcessDeferredMessage()) {
    }
    app.Update();
    app.UpdateFrac(1.0f);
}

inline bool Draw(GameApp& app)
{
    app.forceRedraw = true;
    app.nextDrawTick = 0;
    return app.DrawFrame();
}

} // namespace benchgame
