// The hand-over to the external layout and animation editor.
#include "app/Utils.h"
#include "studio/hxManager.h"

using Fw::DebugOut;
using Fw::FormatString;

bool hxManager::StartExternalEditor()
{
    // No editor module exists on this system; the bus runs without one.
    DebugOut("StartExternalEditor: \"editor.dll\" is not available\n");
    editorCallback = nullptr;
    editorModule = nullptr;
    return false;
}
