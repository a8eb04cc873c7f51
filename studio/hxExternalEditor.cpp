// The hand-over to the external layout and animation editor.
#include "app/AppBase.h"
#include "base/Utils.h"
#include "platform/Folders.h"
#include "studio/hxEditorBridge.h"
#include "studio/hxManager.h"

using Fw::WarnOut;

namespace {

// The bus entry handed to the editor.
int EditorBus(const hxMessage* message, int flags, const char* name)
{
    hxManager* m = hxManager::Get();
    return m ? m->SendMessage(message, flags, name) : 0;
}

} // namespace

bool hxManager::StartExternalEditor()
{
    editorCallback = nullptr;
    const std::string path =
        hxEditorBridge::LibraryPath(hxEditorBridge::GetLibrarySetting(), platform::ProgramFolder().string());
    std::string error;
    void* window = m_app ? reinterpret_cast<void*>(m_app->hwnd) : nullptr;
    if (!hxEditorBridge::Start(path, window, &EditorBus, &editorCallback, &error)) {
        // No editor: the bus runs without one and the game goes on.
        WarnOut("StartExternalEditor: %s\n", error.c_str());
        editorCallback = nullptr;
        editorModule = nullptr;
        return false;
    }
    editorModule = reinterpret_cast<void*>(1);
    return true;
}
