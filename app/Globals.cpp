// Construction of the framework's program-wide objects in their fixed order. Objects that
// are function-local statics of their owners are made here by touching their accessors,
// so that their destruction at exit runs in the reverse of this order; the others are
// constant-initialised and need no order.
#include "app/Globals.h"

#include "app/Profiler.h"
#include "base/Utils.h"
#include "app/ValueTuning.h"
#include "graphics/D3DInterface.h"

namespace Fw {

namespace {

// Writes the leak report at exit when one was asked for, before the tracker goes.
struct LeakTrackerExit {
    ~LeakTrackerExit() { WriteLeakReport(); }
};

struct ProgramGlobals {
    ProgramGlobals()
    {
        D3DLastErrorText();        // the text of the last DirectX error
        InitLeakTracker();         // the leak tracker, reporting at exit when asked
        static LeakTrackerExit leakTrackerExit;
        SeedRandomGenerator(4357); // the framework's generator
        GetAppDataFolder();        // the per-user data folder, empty until set
        GetModValConstants();      // named constants of value tuning
        ready = true;
    }
    bool ready = false;
};

ProgramGlobals& Globals()
{
    static ProgramGlobals globals;
    return globals;
}

// Made during static initialisation, before the program entry.
[[maybe_unused]] const bool kGlobalsMade = Globals().ready;

} // namespace

bool ProgramGlobalsReady() { return Globals().ready; }

} // namespace Fw
