// The inventory bar's HUD panel: sliding, locking, scrolling, the captions and the
// per-frame layout of the item widgets in their eight slots.
#include "game/ui/Inventory.h"
#include "game/ui/WindowOrder.h"

#include "game/GameApp.h"
#include "game/ui/UiWidgets.h"
#include "game/ui/ZoomScreenFrame.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"

#include <algorithm>

namespace {

constexpr const char* kHudIn = "screen\\GameMenu\\animations\\hud_in.xml";
constexpr const char* kHudOut = "screen\\GameMenu\\animations\\hud_out.xml";
constexpr const char* kCurtain = "GAMEMENU_hud_curtain";
constexpr const char* kBarField = "GAMEMENU_bar_field";
constexpr const char* kItemName = "GAMEMENU_itemname";
constexpr const char* kLockOpen = "GAMEMENU_lock_open";
constexpr const char* kLockClosed = "GAMEMENU_lock_closed";
constexpr const char* kAction = "GameMenuAction";
constexpr const char* kInvLabel = "GAMEMENU_inventory_label";
constexpr const char* kListLabel = "GAMEMENU_list_label";
constexpr const char* kActionLabel = "GAMEMENU_action_label";

// Null without a running game; the helpers below then report no open page and no pending action.
TInGameMenu* MenuInventoryPanel()
{
    GameApp* app = GetGameApp();
    return app ? &app->InGameMenu() : nullptr;
}

bool CloseUpShown()
{
    GameApp* app = GetGameApp();
    return app && ((app->ZoomFrame() && app->ZoomFrame()->IsShown()) ||
                   (app->MiniZoomFrame() && app->MiniZoomFrame()->IsShown()));
}

// The map counts only on request, so that Update can hide some widgets for the journal and the
// guide but leave them alone for the map.
bool PageOpen(bool withMap)
{
    TInGameMenu* menu = MenuInventoryPanel();
    return menu && (menu->IsJournalOpen() || menu->IsGuideOpen() || (withMap && menu->IsMapOpen()));
}

// An empty string means that no action is pending, and also that there is no menu to ask.
std::string FinalAction()
{
    TInGameMenu* menu = MenuInventoryPanel();
    return menu ? menu->GetFinalAction() : std::string();
}

bool FindListShown()
{
    GameApp* app = GetGameApp();
    return app && (!app->ObjectsList().IsEmpty() || !app->PictureObjectsList().IsEmpty());
}

void SetCursorKindInventoryPanel(int kind)
{
    if (GameApp* app = GetGameApp())
        app->GameCursor().SetKind(kind);
}

hxWidget* Carried()
{
    GameApp* app = GetGameApp();
    return app ? app->GameCursor().GetAttachment() : nullptr;
}

bool AnimationPlaying(const char* file)
{
    hxAnimation* a = ui::Animation(file);
    return a && a->IsPlaying();
}

void ShowListEntries(bool show)
{
    if (GameApp* app = GetGameApp()) {
        if (show)
            app->ObjectsList().ShowItemWidgets();
        else
            app->ObjectsList().HideItemWidgets();
    }
}

// Shows only the caption given (null hides all three).
void ShowCaption(const char* caption)
{
    // The comparison is between pointers, not texts. It works because callers pass one of these
    // same three constants; an equal string from elsewhere could hide all the captions.
    for (const char* name : {kInvLabel, kListLabel, kActionLabel})
        ui::SetVisible(name, caption && name == caption);
}

bool CaptionsExist()
{
    return ui::Find(kInvLabel) && ui::Find(kListLabel) && ui::Find(kActionLabel);
}

} // namespace

// The touch time is renewed even when the panel is already up, so repeated calls from Update hold
// off the idle close. The slide-out is stopped before the slide-in starts, as both move the same
// panel. An open page, map included, blocks the opening.
void TInventory::ShowPanel()
{
    m_fPanelTouchTime = float(GetGameTime());
    if (m_bPanelShown || PageOpen(true))
        return;
    if (hxAnimation* out = ui::Animation(kHudOut))
        out->Stop();
    if (hxAnimation* in = ui::Animation(kHudIn))
        in->Play(nullptr, false);
    m_bPanelShown = true;
    ui::SetText(kCurtain, "MaskImage", "Screen\\GameMenu\\hud_curtain_mask");
}

// Refuses while a final action or a find-list needs the panel. The lock is not looked at here: it
// only holds back the idle close in Update, so a close click still works on a locked bar.
void TInventory::HidePanel()
{
    if (!m_bPanelShown || !FinalAction().empty() || FindListShown())
        return;
    if (hxAnimation* out = ui::Animation(kHudOut))
        out->Play(nullptr, false);
    m_bPanelShown = false;
    ui::SetText(kCurtain, "MaskImage", "Screen\\GameMenu\\hud_curtain");
}

void TInventory::OnLockOpenClick(hxCallbackArgs*)
{
    // Locking also brings the panel up; unlocking leaves it as it is, for the idle close in Update
    // to deal with.
    m_bInvLocked = true;
    ShowPanel();
}

void TInventory::OnLockClosedClick(hxCallbackArgs*)
{
    m_bInvLocked = false;
}

// The offset is reset at once because a finished fade-out parks the layout at 2000. The start time
// then drives the 0.8 second fade-in in UpdateHudFades.
void TInventory::ShowHud()
{
    m_fHudShowTime = float(GetGameTime());
    ui::SetOnLayout(kHudLayout, "OffsetTop", "0");
    m_bHudHidden = false;
}

// IsHudHidden answers true from this call on, while the picture still takes 0.2 seconds to fade.
void TInventory::HideHud()
{
    m_fHudHideTime = float(GetGameTime());
    m_bHudHidden = true;
}

void TInventory::ResetHud()
{
    m_bHudHidden = false;
    // Zero means that no fade is pending, so clearing both times cancels whatever was running.
    m_fHudHideTime = 0.0f;
    m_fHudShowTime = 0.0f;
    ui::SetOnLayout(kHudLayout, "OffsetTop", "0");
    ui::SetOnLayout(kHudLayout, "AnimColor", "0xFFFFFFFF");
}

void TInventory::OnScrollLeft(hxCallbackArgs*)
{
    // Every flight aims at an x worked out from the first visible slot when it was built, so
    // scrolling waits until both lists are empty.
    if (!m_vFlyInFlights.empty() || !m_vReturnFlights.empty() || m_iFirstVisibleSlot <= 0)
        return;
    --m_iFirstVisibleSlot;
    // Position and target move together, so the bar steps by one whole slot without gliding.
    m_scrollSpring.position = m_scrollSpring.target = float(m_iFirstVisibleSlot);
}

void TInventory::OnScrollRight(hxCallbackArgs*)
{
    if (!m_vFlyInFlights.empty() || !m_vReturnFlights.empty())
        return;
    std::vector<InventoryItem> list;
    BuildDisplayList(list);
    // Scrolling stops when the last entry reaches the last slot. With 10 entries the first visible
    // index can go to 1 and then 2, where 10 - 2 - 1 = 7 is below 8.
    if (int(list.size()) - m_iFirstVisibleSlot - 1 >= kSlots) {
        ++m_iFirstVisibleSlot;
        m_scrollSpring.position = m_scrollSpring.target = float(m_iFirstVisibleSlot);
    }
}

int TInventory::DisplayIndexOf(const std::vector<InventoryItem>& list, const std::string& name)
{
    for (size_t k = 0; k < list.size(); ++k)
        if (list[k].inventoryWidgetName == name)
            return int(k);
    return int(list.size());
}

namespace {

hxWidget* SenderInventoryPanel(hxCallbackArgs* args)
{
    return args ? static_cast<hxWidget*>(args->sender) : nullptr;
}

} // namespace

// Shows the item's display name beside the pointer. Widgets in flight are passed over, since they
// are not at rest in a slot.
void TInventory::OnItemEnter(hxCallbackArgs* args)
{
    hxWidget* sender = SenderInventoryPanel(args);
    hxWidget* label = ui::Find(kItemName);
    if (!sender || IsInFlights(sender) || !label)
        return;
    std::vector<InventoryItem> list;
    BuildDisplayList(list);
    const int k = DisplayIndexOf(list, sender->GetName());
    const std::string name = k < int(list.size()) ? list[size_t(k)].displayName : std::string();
    // The slot is the display index less the scroll target: with a target of 2, index 9 is slot 7
    // and still counts, while index 10 is slot 8 and does not.
    const int r = hxToInt(float(k) - m_scrollSpring.target);
    if (r >= 0 && r < kSlots) {
        const int mx = GetMouseX(), my = GetMouseY();
        // Left of x = 512 the label starts 50 pixels to the right of the pointer. From there on
        // its right edge meets the pointer instead, so at x = 800 a label 300 wide starts at 500
        // and grows away from the screen's right side.
        if (mx < 512) {
            label->SetPropertyIntByName("Justification", -1, 0);
            label->SetPropertyFloatByName("Left", float(mx + 50), 0);
            label->SetPropertyFloatByName("Top", float(my + 10), 0);
        } else {
            label->SetPropertyIntByName("Justification", 1, 0);
            label->SetPropertyFloatByName("Left", float(mx) - label->GetPropertyFloatByName("Width"), 0);
            label->SetPropertyFloatByName("Top", float(my), 0);
        }
        label->SetPropertyTextByName("Text", name, 1);
        label->SetPropertyTextByName("Visible", "1", 0);
        SetCursorKindInventoryPanel(14);
    } else {
        label->SetPropertyTextByName("Visible", "0", 0);
        SetCursorKindInventoryPanel(1);
    }
}

void TInventory::OnItemLeave(hxCallbackArgs*)
{
    SetCursorKindInventoryPanel(1);
    ui::SetVisible(kItemName, false);
}

// Passes the click to the listener only for an entry inside the eight visible slots; without a
// listener it does nothing.
void TInventory::OnItemClicked(hxCallbackArgs* args)
{
    hxWidget* sender = SenderInventoryPanel(args);
    if (!sender)
        return;
    std::vector<InventoryItem> list;
    BuildDisplayList(list);
    const int r = hxToInt(float(DisplayIndexOf(list, sender->GetName())) - m_scrollSpring.target);
    if (r >= 0 && r < kSlots && m_pListener)
        m_pListener->OnInventoryItemClick(sender);
}

// The list area acts as a way back only if the current screen allows going back and a find-list or
// a final action occupies the bar. Hover and click share this test, so the cursor changes just
// where a click would work.
bool TInventory::IsListBackControl() const
{
    GameApp* app = GetGameApp();
    TGameScreen* screen = app ? app->CurrentScreen() : nullptr;
    return screen && screen->CanGoBack() && (FindListShown() || !FinalAction().empty());
}

void TInventory::OnListEnter(hxCallbackArgs*)
{
    if (IsListBackControl())
        SetCursorKindInventoryPanel(5);
}

void TInventory::OnListLeave(hxCallbackArgs*)
{
    SetCursorKindInventoryPanel(1);
}

void TInventory::OnListClicked(hxCallbackArgs*)
{
    if (!IsListBackControl())
        return;
    if (GameApp* app = GetGameApp(); app && app->CurrentScreen())
        app->CurrentScreen()->GoBack();
}

// Runs at most one fade per call, driven by the two start times, and clears a time when its fade
// ends. Without the HUD layout the times are kept for a later call.
void TInventory::UpdateHudFades(float now)
{
    if (!ui::Layout(kHudLayout))
        return;
    if (m_fHudHideTime != 0.0f) {
        if (now < m_fHudHideTime + 0.2f) {
            // The factor 5 is 1 / 0.2, so alpha falls from 255 to 0 in 0.2 seconds; after 0.05
            // seconds it is 191.
            ui::SetOnLayout(kHudLayout, "AnimColor", ui::AlphaWhite(hxToInt((1.0f - (now - m_fHudHideTime) * 5.0f) * 255.0f)));
        } else {
            ui::SetOnLayout(kHudLayout, "AnimColor", "0");
            // Besides being transparent, the hidden layout is moved 2000 down, out of the screen.
            ui::SetOnLayout(kHudLayout, "OffsetTop", "2000");
            m_fHudHideTime = 0.0f;
        }
    } else if (m_fHudShowTime != 0.0f) {
        if (now < m_fHudShowTime + 0.8f) {
            // The factor 1.25 is 1 / 0.8, so alpha is half way after 0.4 seconds. The lower bound
            // covers a clock that reads earlier than the start time.
            const float a = std::max(0.0f, (now - m_fHudShowTime) * 1.25f);
            ui::SetOnLayout(kHudLayout, "AnimColor", ui::AlphaWhite(hxToInt(a * 255.0f)));
        } else {
            ui::SetOnLayout(kHudLayout, "AnimColor", "0xFFFFFFFF");
            m_fHudShowTime = 0.0f;
        }
        ui::SetOnLayout(kHudLayout, "OffsetTop", "0");
    }
}

// Rebuilds the bar's whole state each frame in order: fades, panel state, captions, idle close,
// then the contents. An open page, an empty bag, and a find-list or final action each end the pass
// early, so the slot layout at the bottom runs only for a plain bar with items. Later steps
// deliberately overwrite visibility set by earlier ones.
void TInventory::Update()
{
    if (ui::IsEditor())
        return;
    const float now = float(GetGameTime());
    UpdateHudFades(now);

    std::vector<InventoryItem> list;
    BuildDisplayList(list);
    HideStackDuplicates();

    // Opening needs the pointer below 740 but the idle close needs it above 630. Between the two
    // an open panel stays open and a closed one stays closed, which prevents flicker at the edge.
    if (!m_bHudHidden && GetMouseY() > 740)
        ShowPanel();

    const bool pageOpen = PageOpen(true);
    const bool findList = FindListShown();
    const std::string finalAction = FinalAction();
    const bool actionPending = !finalAction.empty();
    // Up, the bar takes every click on its area, between its things too: none reaches a
    // close-up (the close field leaves the band to it) or a way of the scene that lies under
    // it. A find-list or a puzzle's task keeps it up for good; then its list backdrop leads
    // back out, and what the scene keeps beside it stays in reach.
    ui::SetVisible(kBarField, m_bPanelShown && !m_bHudHidden && !pageOpen &&
                                  (CloseUpShown() || (!findList && !actionPending)));

    if (ui::Find(kLockOpen) && ui::Find(kLockClosed)) {
        const bool hide = pageOpen || findList || actionPending;
        // At most one of the two lock widgets shows, matching the lock state; the branches below
        // may hide both again.
        ui::SetVisible(kLockOpen, !hide && !m_bInvLocked);
        ui::SetVisible(kLockClosed, !hide && m_bInvLocked);
    }
    if (ui::Find("GAMEMENU_L_SS_ani") && ui::Find("GAMEMENU_L_SS_button") && ui::Find("GAMEMENU_L_SS_glow_ani")) {
        // The map does not count here. When no journal or guide is open only the button is shown
        // again; the other two widgets are left to whatever else controls them.
        if (PageOpen(false)) {
            for (const char* name : {"GAMEMENU_L_SS_ani", "GAMEMENU_L_SS_button", "GAMEMENU_L_SS_glow_ani"})
                ui::SetVisible(name, false);
        } else {
            ui::SetVisible("GAMEMENU_L_SS_button", true);
        }
    }
    if (hxWidget* action = ui::Find(kAction)) {
        if (pageOpen) {
            // HidePanel may refuse because of a find-list or final action, so the captions, list
            // entries, locks and items are hidden one by one as well.
            HidePanel();
            ShowCaption(nullptr);
            action->SetPropertyTextByName("Visible", "0", 0);
            ShowListEntries(false);
            ui::SetVisible(kLockOpen, false);
            ui::SetVisible(kLockClosed, false);
            for (const InventoryItem& item : list)
                ui::SetVisible(item.inventoryWidgetName, false);
            return;
        }
        action->SetPropertyTextByName("Visible", "1", 0);
    }
    // All count labels go dark first and the loop at the end lights those it needs, so a slot that
    // lost its stack keeps no old number.
    for (int i = 1; i <= kSlots; ++i)
        ui::SetVisible("InvItem_Cnt" + std::to_string(i), false);

    bool fullyOpen = false;
    if (ui::Find(kInvLabel) && ui::Find(kListLabel)) {
        // True only once the slide-in has finished, and only if both captions exist. Texts, arrows
        // and list entries wait for it so that they do not appear on a moving panel.
        fullyOpen = m_bPanelShown && !AnimationPlaying(kHudIn);
        if (!fullyOpen || !findList)
            ShowCaption(kInvLabel);
        else
            ShowCaption(kListLabel);
    }

    // Closes an unlocked panel after one idle second. With a touch at 5.0, the first pass after
    // 6.0 hides it if the pointer is above 630 and nothing is carried or flying. Otherwise the
    // touch time restarts, which grants another full second.
    if (m_fPanelTouchTime != 0.0f && now > m_fPanelTouchTime + 1.0f && m_bPanelShown) {
        if (GetMouseY() < 630 && !Carried() && m_vFlyInFlights.empty() && m_vReturnFlights.empty()) {
            if (!m_bInvLocked)
                HidePanel();
        } else {
            m_fPanelTouchTime = now;
        }
    }
    ui::SetVisible("GAMEMENU_TARGETINVCLOSE", m_bPanelShown);
    ui::SetVisible("GAMEMENU_TARGETINVOPEN", !m_bPanelShown);

    // The time step is capped at 0.1 because the pass for an open page returns before the time is
    // stored; without the cap the first step after closing a long-read page would be huge.
    UpdateSpring(m_scrollSpring, std::min(0.1f, now - m_fLastUpdateTime));
    m_fLastUpdateTime = now;

    // Comes after the idle close so that the panel is up for the whole of a flight, and renews the
    // touch time as it goes.
    if (!m_vFlyInFlights.empty() || !m_vReturnFlights.empty())
        ShowPanel();

    hxWidget* action = ui::Find(kAction);
    // With nothing held there are no slots to lay out, so this branch settles the find-list or the
    // final action and returns. A find-list takes precedence: the action text appears only without
    // one, and only when the panel has finished sliding.
    if (m_vItems.empty()) {
        ui::SetVisible(kItemName, false);
        ui::SetVisible("GAMEMENU_LArrow", false);
        ui::SetVisible("GAMEMENU_RArrow", false);
        ui::SetVisible("GAMEMENU_coulisse2", false);
        if (ui::Find("GAMEMENU_TARGETINVOPEN") && ui::Find("GAMEMENU_TARGETINVCLOSE") && findList)
            ShowPanel();
        ui::SetVisible("GAMEMENU_coulisse_clear", fullyOpen);
        ShowListEntries(fullyOpen);
        if (action) {
            if (!findList && actionPending) {
                if (fullyOpen) {
                    action->SetPropertyTextByName("Text", finalAction, 1);
                    if (CaptionsExist())
                        ShowCaption(kActionLabel);
                } else {
                    action->SetPropertyTextByName("Text", "", 1);
                }
                // Called on each pass, so a pending action both raises the panel and keeps it from
                // idling shut.
                ShowPanel();
            } else {
                action->SetPropertyTextByName("Text", "", 1);
            }
        }
        return;
    }

    if (action) {
        if (actionPending) {
            if (fullyOpen) {
                // The action text takes the place of the lock widgets, which were set earlier in
                // this pass.
                ui::SetVisible(kLockOpen, false);
                ui::SetVisible(kLockClosed, false);
                action->SetPropertyTextByName("Text", finalAction, 1);
                if (CaptionsExist())
                    ShowCaption(kActionLabel);
            } else {
                action->SetPropertyTextByName("Text", "", 1);
            }
            ShowPanel();
        } else {
            action->SetPropertyTextByName("Text", "", 1);
        }
    }

    // A find-list or a final action takes over the bar: the held items, arrows and locks are
    // hidden, and the list entries wait for the end of the slide-in.
    if (findList || actionPending) {
        ShowPanel();
        ShowListEntries(!AnimationPlaying(kHudIn));
        ui::SetVisible(kItemName, false);
        ui::SetVisible("GAMEMENU_coulisse_clear", true);
        ui::SetVisible("GAMEMENU_LArrow", false);
        ui::SetVisible("GAMEMENU_RArrow", false);
        ui::SetVisible("GAMEMENU_coulisse2", false);
        ui::SetVisible(kLockOpen, false);
        ui::SetVisible(kLockClosed, false);
        for (const InventoryItem& item : list)
            ui::SetVisible(item.inventoryWidgetName, false);
        return;
    }

    ShowListEntries(false);
    // Worked out afresh, since the panel may have been hidden or shown since fullyOpen was taken.
    // Both are tested together below for that reason.
    const bool open = m_bPanelShown && !AnimationPlaying(kHudIn);
    if (list.size() <= size_t(kSlots)) {
        // Eight entries or fewer all fit, so any scroll left from a longer list is dropped;
        // otherwise the first entries would stay out of view.
        m_iFirstVisibleSlot = 0;
        m_scrollSpring.position = m_scrollSpring.target = 0.0f;
    }
    const bool arrows = ((open && list.size() > size_t(kSlots)) || m_scrollSpring.position - 0.01f > 0.0f) && fullyOpen;
    ui::SetVisible("GAMEMENU_LArrow", arrows);
    ui::SetVisible("GAMEMENU_RArrow", arrows);
    ui::SetVisible("GAMEMENU_coulisse_clear", false);
    ui::SetVisible("GAMEMENU_coulisse2", open && fullyOpen);

    hxWidget* carried = Carried();
    const bool flyIn = !m_vFlyInFlights.empty();
    // Places each entry from its display index. With a scroll of 2, index 5 is slot 3, uses the
    // count label 4 and stands at x = 200 + 3 * 75 = 425.
    for (size_t k = 0; k < list.size(); ++k) {
        const InventoryItem& entry = list[k];
        hxWidget* w = ui::Find(entry.inventoryWidgetName);
        if (!w)
            continue;
        const int r = hxToInt(float(k) - m_scrollSpring.target);
        const bool inSlots = r >= 0 && r < kSlots;
        const std::string countLabel = "InvItem_Cnt" + std::to_string(r + 1);
        if (m_bHudHidden) {
            w->SetPropertyTextByName("Visible", "0", 0);
            if (inSlots)
                ui::SetVisible(countLabel, false);
            continue;
        }
        // The flights blank the click callback of their widget and do not restore it; writing the
        // names on each pass is what makes the item clickable again.
        w->SetPropertyTextByName("OnClickCallback", "INVItemClicked", 0);
        w->SetPropertyTextByName("OnMouseEnterCallback", "INVItemEnter", 0);
        w->SetPropertyTextByName("OnMouseLeaveCallback", "INVItemLeave", 0);
        w->SetPropertyTextByName("Layer", "12", 0);
        // A single item carries no number; its label stays hidden from the reset above.
        if (inSlots && entry.count > 1) {
            ui::SetText(countLabel, "Text", std::to_string(entry.count));
            ui::SetVisible(countLabel, true);
        }
        // An override decides visibility by itself, even with the panel closed or the entry
        // outside the slots, and leaves the widget's place and size untouched.
        if (HasItemOverride(entry.inventoryWidgetName)) {
            w->SetPropertyTextByName("Visible", GetItemOverrideFlag(entry.inventoryWidgetName) ? "0" : "1", 0);
            w->SetPropertyIntByName("zOrder", ui::kZBarItem, 0);
            continue;
        }
        // The carried widget keeps its visibility and scale. Others need an open panel or a flight
        // of their own, and a visible slot in either case.
        if (w != carried) {
            w->SetPropertyTextByName("Visible", (open || IsInFlights(w)) && inSlots ? "1" : "0", 0);
            w->SetPropertyFloatByName("Scale", 0.8f, 0);
        }
        if (flyIn) {
            // The fly-in animation keys both size and place of this widget, so writing them here
            // would fight it.
            if (IsFlyingIn(entry.inventoryWidgetName))
                continue;
            w->SetPropertyFloatByName("Width", 89.6f, 0);
            w->SetPropertyFloatByName("Height", 84.0f, 0);
            w->SetPropertyTextByName("Top", "684", 0);
            w->SetPropertyTextByName("Left", FloatToString((float(k) - m_scrollSpring.position) * 75.0f + 200.0f), 0);
            w->SetPropertyIntByName("zOrder", ui::kZBarItem, 0);
        } else {
            // Size is set before the skip below because a return flight keys only the position;
            // the carried item also gets its size here but keeps its place.
            w->SetPropertyFloatByName("Width", 89.6f, 0);
            w->SetPropertyFloatByName("Height", 84.0f, 0);
            if (w == carried || IsInFlights(w))
                continue;
            w->SetPropertyTextByName("Top", "684", 0);
            // The spring's position gives the place, while its target decided above which slots
            // count as visible.
            w->SetPropertyTextByName("Left", FloatToString(200.0f + 75.0f * float(k) - 75.0f * m_scrollSpring.position), 0);
            w->SetPropertyIntByName("zOrder", ui::kZBarItem, 0);
        }
    }
}
