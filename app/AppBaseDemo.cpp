// Demo recording and playback of the application object. Recording and playback are not
// in yet: reading a demo reports that, and the recorder writes nothing.
#include "app/AppBase.h"

namespace Fw {

bool AppBase::ReadDemoFile(std::string* error)
{
    if (error)
        *error = "Demo playback is not available: " + demoFileName;
    return false;
}

void AppBase::WriteDemoFile() {}
void AppBase::DemoSyncBuffer(Buffer& buffer) {}
void AppBase::DemoSyncString(std::string& text) {}
void AppBase::DemoSyncBool(bool& value) {}
void AppBase::WriteDemoSync() {}

bool AppBase::ReadDemoEventHeader()
{
    return false;
}

void AppBase::ProcessDemoPlayback() {}
void AppBase::RecordDemoLoadingDone() {}

void AppBase::SetRefreshRate(int hz)
{
    refreshRate = hz;
}

} // namespace Fw
