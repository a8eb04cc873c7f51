// Any bytes read as a demo file are refused or played within the stream: the reader, the
// player and the callers that take their answers from the stream (registry reads into a
// small buffer, synchronised buffers) never read or write outside their data.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/AppBase.h"
#include "platform/Clock.h"
#include "platform/window/WindowSystem.h"

namespace {

class FuzzApp : public Fw::AppBase {
public:
    void OnFrame() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("fuzz_demo_" + std::to_string(getpid()) + ".dmo")).string();
    {
        // A fresh file each time: truncating one in place makes the file system flush it.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    // One application object for every input; the demo state is set back each time.
    static platform::FakeClock clock{1000};
    static platform::ScopedClock scopedClock{clock}; // sleeps of the handlers take no time
    static platform::ScopedWindowSystem ws{platform::Backend::Headless};
    static FuzzApp& app = *new FuzzApp();
    app.demoFileName = path;
    app.versionText = "";
    app.registryKey = "FuzzDemo";
    app.playingDemo = true;
    app.shuttingDown = false;
    app.leaveLoop = false;
    app.updateCount = 0;
    app.demoNextUpdate = 0;
    app.demoHeaderPending = true;
    app.demoEventCount = 0;
    app.demoMarkers.clear();
    app.demoBuffer.Clear();
    std::string error;
    const bool read = app.ReadDemoFile(&error);
    {
        // Read whole: the last input's file is not left behind in the temporary folder.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    if (!read) {
        if (error.empty())
            std::abort();
        return 0;
    }
    for (int step = 0; step < 400 && !app.shuttingDown && app.demoBuffer.BitsLeft() > 0; ++step) {
        app.ProcessDemoPlayback();
        if (step % 5 == 1) {
            uint8_t small[4];
            uint32_t type = 0, length = sizeof small;
            if (app.ReadRegistryValue("Value", &type, small, &length) && length > sizeof small)
                std::abort();
        } else if (step % 5 == 3) {
            Fw::Buffer b;
            app.DemoSyncBuffer(b);
            if (b.data.size() > app.demoBuffer.data.size())
                std::abort();
        }
        app.updateCount = app.demoNextUpdate;
    }
    if (app.demoBuffer.readBitPos() > app.demoBuffer.dataBitCount())
        std::abort();
    return 0;
}
