// The dialog map of the application object. The stock dialog class is not in yet: no
// dialog can be made, so the map stays empty.
#include "app/AppBase.h"

namespace Fw {

Dialog* AppBase::NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                           const std::string& footer, int buttonMode)
{
    return nullptr;
}

Dialog* AppBase::ShowDialog(int id, bool modal, const std::string& header, const std::string& lines,
                            const std::string& footer, int buttonMode)
{
    KillDialogWithId(id);
    Dialog* dialog = NewDialog(id, modal, header, lines, footer, buttonMode);
    if (dialog)
        AddDialogWithId(id, dialog);
    return dialog;
}

Dialog* AppBase::GetDialog(int id)
{
    auto it = dialogMap.find(id);
    return it == dialogMap.end() ? nullptr : it->second;
}

void AppBase::AddDialog(Dialog* dialog) {}
void AppBase::AddDialogWithId(int id, Dialog* dialog) {}

bool AppBase::KillDialog(Dialog* dialog)
{
    return false;
}

bool AppBase::KillDialogWithId(int id)
{
    return RemoveDialog(id, true, true);
}

bool AppBase::RemoveDialog(int id, bool removeWidget, bool deleteWidget)
{
    return false;
}

int AppBase::GetDialogCount()
{
    return int(dialogMap.size());
}

void AppBase::FreeDialogs()
{
    dialogMap.clear();
    dialogList.clear();
}

} // namespace Fw
