// The dialog map of the application object: dialogs shown by id, sized and placed when
// they come without a size, modal ones shutting out the widgets below them.
#include "app/AppBase.h"
#include "app/Dialog.h"
#include "app/WidgetManager.h"

#include <algorithm>
#include <vector>

namespace Fw {

Dialog* AppBase::NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                           const std::string& footer, int buttonMode)
{
    return new Dialog(id, modal, header, lines, footer, buttonMode);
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

void AppBase::AddDialog(Dialog* dialog)
{
    AddDialogWithId(dialog->id, dialog);
}

void AppBase::AddDialogWithId(int id, Dialog* dialog)
{
    // Adding the dialog that is already shown under the id must not delete it.
    if (GetDialog(id) == dialog)
        RemoveDialog(id, true, false);
    else
        KillDialogWithId(id);
    if (dialog->width == 0) {
        const int dialogWidth = width / 2;
        const int dialogHeight = dialog->GetPreferredHeight(dialogWidth);
        dialog->ResizeWithButtons((width - dialogWidth) / 2, height / 5, dialogWidth, dialogHeight);
    }
    dialogMap[id] = dialog;
    dialogList.push_back(dialog);
    if (widgetManager) {
        widgetManager->AddChild(dialog);
        if (dialog->IsModal()) {
            widgetManager->PushModalLayer(dialog, widgetManager->defaultBelowModalMod);
            OnModalOpen();
        }
    }
}

bool AppBase::KillDialog(Dialog* dialog)
{
    return KillDialogWithId(dialog->id);
}

bool AppBase::KillDialogWithId(int id)
{
    return RemoveDialog(id, true, true);
}

bool AppBase::RemoveDialog(int id, bool removeWidget, bool deleteWidget)
{
    auto it = dialogMap.find(id);
    if (it == dialogMap.end())
        return false;
    Dialog* dialog = it->second;
    if (dialog->result == -1)
        dialog->result = 0;
    dialogList.remove(dialog);
    dialogMap.erase(it);
    if (widgetManager && (removeWidget || deleteWidget))
        widgetManager->RemoveChild(dialog);
    if (dialog->IsModal()) {
        OnModalClose();
        if (widgetManager)
            widgetManager->PopModalLayer(dialog);
    }
    if (deleteWidget)
        DeferWidgetDelete(dialog);
    return true;
}

int AppBase::GetDialogCount()
{
    return int(dialogMap.size());
}

void AppBase::FreeDialogs()
{
    // The application owns the dialogs still shown: each leaves the manager and goes, with
    // its buttons and fonts. One dialog shown under two ids is deleted once.
    std::vector<Dialog*> shown;
    for (const auto& [id, dialog] : dialogMap)
        if (std::find(shown.begin(), shown.end(), dialog) == shown.end())
            shown.push_back(dialog);
    dialogMap.clear();
    dialogList.clear();
    for (Dialog* dialog : shown) {
        if (widgetManager)
            widgetManager->RemoveChild(dialog);
        delete dialog;
    }
}

} // namespace Fw
