/*
 * Carries what scenes share: a scene describes its zooms, animations and trailers once, and Enter
 * then loads the layouts, registers the objects, restores the save and starts sound and fade in a
 * fixed order. The tables of zooms, saved fields and animations are walked by the opening, saving
 * and loading code alike, so one declaration serves them together. A zoom's open state lives in a
 * bool of the scene, reached by pointer, and its close runs through a named callback. Searches for
 * pending work and reachable screens recurse through the open exits with one shared visited list.
 */
#include "scenes/common/ChapterScene.h"

#include "app/Widget.h"
#include "base/Numeric.h"
#include "platform/Log.h"
#include "platform/StringCase.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameCursor.h"
#include "game/GameFunctor.h"
#include "game/SceneCatalogue.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/Trailer.h"
#include "game/ui/TutorialWindow.h"
#include "game/ui/UiWidgets.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "sound/SoundEffects.h"
#include "sound/TrackManager.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "studio/hxWidget.h"
#include "studio/hxXml.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Where found objects and objects bound for the inventory fly.
constexpr int kFlyOutY = 766;
constexpr int kInventoryFlyOutX = 966, kInventoryFlyOutY = 709;
// The two frames take one of these layers each, and a zoom's layout takes the one its secondFrame
// flag picks. CoversWidgetAt compares widget layers with the same numbers, so a new layer value
// has to suit both places.
constexpr int kFirstZoomLayer = 10, kSecondZoomLayer = 11;

// Drops the folder, with either slash, and the last ending: "zoom_1\\boat.xml" becomes "boat".
// Animations are saved and looked up by this bare name, so two of them in one scene must not share
// it, even from different folders.
std::string ShortName(const std::string& file)
{
    size_t slash = file.find_last_of("\\/");
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

TChapterScene::TChapterScene(const TSceneInfo& info) : m_info(info)
{
    if (GameApp* app = App())
        m_randomSounds.SetEffects(app->SoundEffects());
}

TChapterScene::~TChapterScene()
{
    m_trailers.clear();
    // Only the names still bound to this scene: a newer scene object may hold them.
    auto& callbacks = hxRegisterCallback::GetCallbackMap();
    for (size_t i = 0; i < m_zooms.size(); ++i) {
        const std::string name = ZoomCloseCallback(int(i) + 1);
        auto it = callbacks.find(name);
        // The callback map is given the bare pointer that z.close owns, so an entry left behind
        // would dangle once m_zooms is destroyed. Comparing the pointer as well as the name spares
        // an entry that another object has registered since.
        if (m_zooms[i].close && it != callbacks.end() && it->second == m_zooms[i].close.get())
            hxRegisterCallback::UnregisterCallback(name);
    }
}

GameApp* TChapterScene::App()
{
    return GetGameApp();
}

// ---- describing the scene ----

void TChapterScene::SaveAnimation(const std::string& shortFile, std::function<void()> onEnd)
{
    // The end action is stored as a plain function, not as a functor, because every play and every
    // restore needs a functor of its own; AnimationEndFunctor makes it.
    m_animations.push_back({ShortName(shortFile), SceneFile(shortFile), std::move(onEnd)});
}

// Zooms count from 1 and are stored at k - 1. Defining zoom 3 first grows the table to three and
// leaves 1 and 2 without a flag, which IsZoomOpen and ShowZoom treat as no zoom. The flag is kept
// by address, so it has to be a member that lives as long as the scene.
void TChapterScene::DefineZoom(int k, bool& flag, int originX, int originY, bool secondFrame)
{
    if (k < 1 || k > kMaxZooms)
        return;
    if (int(m_zooms.size()) < k)
        m_zooms.resize(size_t(k));
    TZoom& z = m_zooms[size_t(k - 1)];
    z.flag = &flag;
    z.originX = originX;
    z.originY = originY;
    z.secondFrame = secondFrame;
    z.close.reset(MakeFunctor([this, k](hxCallbackArgs*) { OnZoomClose(k); }));
    hxRegisterCallback::RegisterCallback(ZoomCloseCallback(k), z.close.get());
}

// Call it after DefineZoom: for a number beyond ZoomCount() the list is dropped. ShowZoom switches
// hints for these pickables off when the zoom opens and on again when it closes.
void TChapterScene::ZoomHidesFromHint(int k, std::vector<std::string> pickables)
{
    if (k >= 1 && k <= ZoomCount())
        m_zooms[size_t(k - 1)].hiddenFromHint = std::move(pickables);
}

void TChapterScene::DealsIn(const std::string& inventoryWidgetName, const std::string& displayName)
{
    m_testerItems.emplace_back(inventoryWidgetName, displayName);
}

TTrailer* TChapterScene::CreateTrailer(const std::string& folder, int ordinal, const std::string& fadeOutSound)
{
    // Scene number 24 with ordinal 2 gives 1000 + 240 + 2 = 1242. Each scene has ten ids, so an
    // ordinal of 10 would land on the next scene's first one.
    const int id = 1000 + 10 * std::atoi(m_info.number) + ordinal;
    m_trailers.push_back(std::make_unique<TTrailer>(folder, 0, id, false, fadeOutSound));
    // The scene keeps ownership; the returned pointer stays valid when more trailers are added,
    // because the vector moves the unique_ptrs and not the trailers.
    return m_trailers.back().get();
}

// ---- entering ----

void TChapterScene::EnterCommonSteps()
{
    GameApp* app = App();
    hxManager* m = hxManager::Get();
    if (!app || !m)
        return;
    // This has to come before the layouts below are loaded, since it empties the manager they are
    // loaded into.
    m->ClearWidgets();
    app->PictureObjectsList().RemoveAllItems();
    app->GameCursor().LoadLayout();
    TInGameMenu::LoadLayout();
    app->InGameMenu().SetListener(this);
    app->HintWindow().LoadLayout();
    app->ObjectsList().Clear();
    app->HintManager().InitWidgets();
    app->Inventory().Refresh();
    if (app->MiniZoomFrame())
        app->MiniZoomFrame()->LoadLayout();
    if (app->ZoomFrame())
        app->ZoomFrame()->LoadLayout();

    m->LoadLayout(SceneFile("layout.xml"), true);
    for (int k = 1; k <= ZoomCount(); ++k) {
        m->LoadLayout(ZoomLayout(k), true);
        ui::SetOnLayout(ZoomLayout(k), "Layer",
                        std::to_string(m_zooms[size_t(k - 1)].secondFrame ? kSecondZoomLayer : kFirstZoomLayer));
    }
    // The fade animations drive this layout's curtain.
    m->LoadLayout(kFadeLayout, true);
    // The frames swap layers here. The mini frame gets 10 and the big one 11 when the scene asks
    // for Mini, or leaves it to ByKind and is a puzzle; in other cases the big frame gets 10 and
    // the mini one 11.
    const bool miniDrivesFirst = m_info.layer10Frame == TLayer10Frame::Mini ||
                                 (m_info.layer10Frame == TLayer10Frame::ByKind && m_info.kind == TSceneKind::Puzzle);
    if (app->ZoomFrame())
        app->ZoomFrame()->SetLayer(miniDrivesFirst ? kSecondZoomLayer : kFirstZoomLayer);
    if (app->MiniZoomFrame())
        app->MiniZoomFrame()->SetLayer(miniDrivesFirst ? kFirstZoomLayer : kSecondZoomLayer);
    app->Effects().Preload();

    SetHiddenObjectsList(&app->ObjectsList());
    SetInventory(&app->Inventory());
    SetCursor(&app->GameCursor());
    SetHintManager(&app->HintManager());
    SetFlyOutPoint(m_info.flyOutX, kFlyOutY);
    SetInventoryFlyOutPoint(kInventoryFlyOutX, kInventoryFlyOutY);
    ClearObjects(true, true, true, false);
    app->ObjectsList().SetBigItemMode(false);
    // The scene objects are made before the sound effects exist.
    m_randomSounds.SetEffects(app->SoundEffects());
}

void TChapterScene::RegisterAndFill()
{
    RegisterObjects();
    FillObjectsList();
}

void TChapterScene::CloseAllZooms()
{
    for (int k = 1; k <= ZoomCount(); ++k)
        ShowZoom(k, false, false);
}

void TChapterScene::ReopenSavedZoom()
{
    // Loading has only set the flags; this makes the picture follow them. The reopening is not
    // animated, so it does not pass through the closing of other zooms that a player's click
    // causes.
    const int k = OpenZoom();
    if (k > 0)
        ShowZoom(k, true, false);
}

void TChapterScene::GiveTesterItems()
{
    for (const auto& [widget, display] : m_testerItems)
        GiveTesterItem(display, widget);
    if (m_info.developerLens)
        RecordDeveloperLens(false, true);
}

// A tester profile is enough by itself, while a cheater profile counts only with bothProfiles.
// GiveTesterItems passes false and true, so both kinds get the lens there and neither gets the
// map.
void TChapterScene::RecordDeveloperLens(bool mapToo, bool bothProfiles)
{
    GameApp* app = App();
    if (!app || !(IsTesterProfile() || (bothProfiles && IsCheaterProfile())))
        return;
    app->SetHasLens(true);
    if (mapToo)
        app->SetHasMap(true);
}

void TChapterScene::SelectMusic()
{
    if (GameApp* app = App(); app && app->musicTracks)
        app->musicTracks->SelectMusicTrack(uint16_t(MusicTrack()));
}

void TChapterScene::PlayFadeIn()
{
    // Without the fade the scene's entry still completes, at once.
    if (!GameAnim::Play(kFadeIn, MakeFunctor([this](hxCallbackArgs* a) { OnEnterComplete(a); }), false))
        OnEnterComplete(nullptr);
}

void TChapterScene::SelectAmbience()
{
    GameApp* app = App();
    if (!app)
        return;
    // A moving train overrides the scene's own ambience: track 2 and the looping train animation
    // take the place of m_info.ambientTrack.
    if (app->IsTrainMoving()) {
        if (app->ambienceTracks)
            app->ambienceTracks->SelectAmbientTrack(2);
        GameAnim::Play(SceneFile("train_loop.xml"), nullptr, true);
    } else if (app->ambienceTracks) {
        app->ambienceTracks->SelectAmbientTrack(uint16_t(m_info.ambientTrack));
    }
}

// The order carries the restore. Objects are registered first as the starting state, which the
// save then overwrites. The zooms are closed before LoadState because ShowZoom writes their flags
// and would wipe the loaded ones, and reopened after it. RestoreScene comes later still, so it can
// work from the loaded fields.
void TChapterScene::Enter()
{
    EnterCommonSteps();
    RegisterAndFill();
    CloseAllZooms();
    StartPreRestoreLoops();
    LoadState(false);
    ReopenSavedZoom();
    GiveTesterItems();
    RestoreScene();
    if (MusicBeforeAmbience()) {
        SelectMusic();
        PlayFadeIn();
        if (GameApp* app = App())
            app->InGameMenu().SetFinalAction("");
        SelectAmbience();
    } else {
        SelectAmbience();
        SelectMusic();
        PlayFadeIn();
        if (GameApp* app = App())
            app->InGameMenu().SetFinalAction("");
    }
    // If the fade could not start, OnEnterComplete has already run inside PlayFadeIn by this
    // point; otherwise it comes with the end of the fade. FinishEnter should not count on either
    // order.
    FinishEnter();
    UpdateParticles();
}

void TChapterScene::OnEnterComplete(hxCallbackArgs* sender)
{
    OnSceneEnterComplete();
    TGameScreen::OnEnterComplete(sender);
}

void TChapterScene::Update()
{
    THiddenObjectGame::Update();
    m_randomSounds.Update();
    for (const auto& t : m_trailers)
        t->Update();
    // Zero means that no return is waiting. The time is cleared before ExitTo, so the following
    // updates do not start the same exit again.
    if (m_fReturnTime != 0.0f && GameNow() > m_fReturnTime) {
        m_fReturnTime = 0.0f;
        ExitTo(m_returnState, "", "");
    }
    UpdateScene();
}

int TChapterScene::GetStateId()
{
    return m_info.kind == TSceneKind::Puzzle ? 0 : m_info.stateId;
}

void TChapterScene::RequestHint()
{
    if (m_info.kind != TSceneKind::Puzzle)
        MakeHint();
}

void TChapterScene::OnExitToMenu()
{
    ExitSceneToMenu();
}

void TChapterScene::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    // Only a scene with a parent handles the back spot here. With parentState 0 a click on
    // "Target_Back" goes on to OnSpotClick like any other name.
    if (m_info.parentState != 0 && ClickBack(name))
        return;
    OnSpotClick(widget, name);
}

void TChapterScene::OnHintAvailable()
{
    PlaySound("SE_HINT_AVAILABLE");
}

bool TChapterScene::OnMouseDown(int x, int y, int, int)
{
    if (RegisterMissClick(x, y))
        return true;
    GameApp* app = App();
    return app && app->Inventory().HitTest(x, y, 0, 0);
}

void TChapterScene::RefreshObjects()
{
    HideHiddenObjectWidgets();
    // A puzzle detaches its object widgets first and then redraws its own state.
    const bool puzzle = m_info.kind == TSceneKind::Puzzle;
    ClearObjects(false, false, false, puzzle);
    if (puzzle)
        UpdateParticles();
}

// ---- saving ----

bool TChapterScene::IsZoomClosingWithTail(const void* flag) const
{
    // WriteFields knows fields and not zooms, so the question is asked by the member's address.
    // The frames belong to the app and are shared between scenes: a tail playing now says
    // something about this scene only while it is the current screen.
    GameApp* app = App();
    if (!app || app->CurrentScreen() != static_cast<const TGameScreen*>(this))
        return false;
    for (int k = 1; k <= ZoomCount(); ++k)
        if (m_zooms[size_t(k - 1)].flag == flag && IsZoomOpen(k))
            if (TZoomScreenFrame* frame = ZoomFrame(k))
                return frame->IsParticleTailPlaying();
    return false;
}

void TChapterScene::WriteFields(TiXmlElement* outer) const
{
    // LinkEndChild hands the new element to its parent, which deletes it later, so there is no
    // delete here.
    auto* inner = new TiXmlElement(m_info.innerElement);
    outer->LinkEndChild(inner);
    inner->SetAttribute("version", "1");
    char text[64];
    for (const TSavedField& f : m_fields) {
        switch (f.type) {
        case TSavedField::Bool:
            // A zoom whose particle tail plays is as good as closed: its last work is done, and
            // the one-shot action the frame runs on closing is not saved. Written open, it would
            // open again on entry with that action lost; each entry finishes what the close does.
            inner->SetAttribute(f.name.c_str(),
                                *static_cast<const bool*>(f.member) && !IsZoomClosingWithTail(f.member) ? "1" : "0");
            break;
        case TSavedField::Int:
            std::snprintf(text, sizeof text, "%d", *static_cast<const int*>(f.member));
            inner->SetAttribute(f.name.c_str(), text);
            break;
        // Floats are written as the next read takes them: a time or position that play has
        // carried past its range is written at its end.
        case TSavedField::Float:
            std::snprintf(text, sizeof text, "%f", f.InRange(f.Value()) ? f.Value() : OutOfRange(f, f.Value()));
            inner->SetAttribute(f.name.c_str(), text);
            break;
        case TSavedField::WholeNumber:
            // The member is a float but is written as an integer, so its fraction does not survive
            // a save. The saturating conversion holds a huge value at the end of the int range,
            // where a plain cast would be undefined.
            std::snprintf(text, sizeof text, "%d",
                          Fw::ToIntSaturated(f.InRange(f.Value()) ? f.Value() : OutOfRange(f, f.Value())));
            inner->SetAttribute(f.name.c_str(), text);
            break;
        }
    }
    hxAnimationManager* am = hxAnimationManager::Get();
    for (const TSavedAnimation& a : m_animations) {
        // An animation that the manager does not hold is left out of the record. LoadState copes
        // with the gap: the animation then refuses the end functor and it is deleted.
        hxAnimation* anim = am ? am->GetAnimation(a.file) : nullptr;
        if (anim)
            anim->SaveState(inner, a.name.c_str());
    }
    Save(inner);
}

void TChapterScene::SaveState()
{
    GameApp* app = App();
    TiXmlElement* root = app ? app->GetSaveRootElement() : nullptr;
    if (!root)
        return;
    // The old record goes first, because LinkEndChild appends: with two of the same name,
    // FirstChildElement in LoadState would keep finding the older one.
    RemoveXmlChildElement(m_info.outerElement, root);
    auto* outer = new TiXmlElement(m_info.outerElement);
    root->LinkEndChild(outer);
    WriteFields(outer);
    app->ObjectsList().Save(outer);
    app->PictureObjectsList().Save(outer);
    app->Effects().Save(outer);
    app->InGameMenu().Save(outer);
    app->HintWindow().Save(outer);
}

// The member pointer has no type, so the tag chosen at registration must match the real variable.
// Float and WholeNumber both point at a float and differ in how they are written.
double TChapterScene::TSavedField::Value() const
{
    switch (type) {
    case Bool:
        return *static_cast<const bool*>(member) ? 1.0 : 0.0;
    case Int:
        return double(*static_cast<const int*>(member));
    case Float:
    case WholeNumber:
        break;
    }
    return double(*static_cast<const float*>(member));
}

void TChapterScene::LogRefused(const char* field, const char* text, double readAs) const
{
    char line[256];
    // The refused text is cut to 40 characters and the line is bounded by its buffer, so a damaged
    // attribute of any length can be logged.
    std::snprintf(line, sizeof line, "save: %s: %s=\"%.40s\" out of range, reads as %g\n", m_info.outerElement, field,
                  text, readAs);
    platform::LogWarning(line);
}

double TChapterScene::OutOfRange(const TSavedField& f, double v)
{
    // A nan takes the fallback before the policy is looked at, since neither clamping nor wrapping
    // can place it.
    if (std::isnan(v))
        return f.fallback;
    switch (f.policy) {
    case TOutOfRange::Fallback:
        break;
    case TOutOfRange::Clamp:
        return std::clamp(v, f.lo, f.hi);
    case TOutOfRange::Wrap:
        if (std::isfinite(v)) {
            // Both ends belong to the range, hence the + 1. With lo 0 and hi 7 the span is 8: 9
            // wraps to 1, and -1 gives a remainder of -1, then 7 once the span is added. The outer
            // fmod brings a sum that reached the span back to the start. Infinity cannot wrap and
            // takes the fallback.
            const double span = f.hi - f.lo + 1.0;
            return f.lo + (std::fmod(std::fmod(v - f.lo, span) + span, span));
        }
        break;
    }
    return f.fallback;
}

// Expects a value that has already passed the range check in ReadFields; converting a double
// beyond int's range in the Int case would be undefined.
void TChapterScene::StoreField(const TSavedField& f, double v) const
{
    switch (f.type) {
    case TSavedField::Bool:
        *static_cast<bool*>(f.member) = v != 0.0;
        break;
    case TSavedField::Int:
        *static_cast<int*>(f.member) = int(v);
        break;
    case TSavedField::Float:
    case TSavedField::WholeNumber:
        *static_cast<float*>(f.member) = float(v);
        break;
    }
}

void TChapterScene::ReadFields(TiXmlElement* outer, bool flagsOnly)
{
    TiXmlElement* inner = outer->FirstChildElement(m_info.innerElement);
    if (!inner)
        return;
    // A record without the base's part (a damaged or hand-written save) keeps the objects
    // the entry registered: emptied lists would leave the scene without a hot spot. So does a
    // location's part that lists no object at all (a location always keeps a spot), whose
    // state word still counts.
    if (TiXmlElement* base = inner->FirstChildElement("HiddenObjectGame")) {
        Load(inner, flagsOnly || (m_info.kind == TSceneKind::Location && !base->FirstChildElement()));
        // The progress number drives every scene's switches; the scenes that index with it
        // check it themselves.
        if (m_iCurState < -kSavedIntLimit || m_iCurState > kSavedIntLimit) {
            const char* text = base->Attribute("m_iCurState");
            LogRefused("m_iCurState", text ? text : "", 0.0);
            m_iCurState = 0;
        }
    }
    // Every value is parsed wide and checked before it is narrowed: a plain int or float
    // conversion of "1e30" or "99999999999" would be undefined or wrap into the range.
    for (const TSavedField& f : m_fields) {
        const char* text = inner->Attribute(f.name.c_str());
        if (!text)
            continue; // an absent attribute keeps the member
        double v = 0.0;
        if (f.type == TSavedField::Bool) {
            // Any non-zero number reads as true. Text that does not start with a number parses as
            // 0, so "1" and "2" are true but "true" is false.
            v = std::strtoll(text, nullptr, 10) != 0 ? 1.0 : 0.0;
        } else if (f.type == TSavedField::Int) {
            const long long n = std::strtoll(text, nullptr, 10);
            // Past 2^53 a double no longer holds every integer, so larger values are replaced by
            // 9.0e15 with their sign. The text 99999999999 is still below that and stays exact.
            // Either way the number lies far outside int, so the range check refuses it and the
            // field's policy decides.
            v = n < -(1LL << 53) ? -9.0e15 : n > (1LL << 53) ? 9.0e15 : double(n);
        } else {
            v = std::strtod(text, nullptr);
        }
        if (!f.InRange(v)) { // nan is in no range
            v = OutOfRange(f, v);
            LogRefused(f.name.c_str(), text, v);
        }
        StoreField(f, v);
    }
}

TiXmlElement* TChapterScene::SavedRecord() const
{
    GameApp* app = App();
    TiXmlElement* root = app ? app->GetSaveRootElement() : nullptr;
    TiXmlElement* outer = root ? root->FirstChildElement(m_info.outerElement) : nullptr;
    return outer ? outer->FirstChildElement(m_info.innerElement) : nullptr;
}

// Without a record the members stay as they are. With flagsOnly the work ends after ReadFields, so
// animations, menu, object lists, effects and the hint window are not restored; otherwise they
// follow once the fields are in place, as UpdateParticles needs the loaded flags.
void TChapterScene::LoadState(bool flagsOnly)
{
    GameApp* app = App();
    TiXmlElement* root = app ? app->GetSaveRootElement() : nullptr;
    TiXmlElement* outer = root ? root->FirstChildElement(m_info.outerElement) : nullptr;
    if (!outer)
        return;
    ReadFields(outer, flagsOnly);
    if (flagsOnly)
        return;
    TiXmlElement* inner = SavedRecord();
    hxAnimationManager* am = hxAnimationManager::Get();
    for (const TSavedAnimation& a : m_animations) {
        hxAnimation* anim = am && inner && a.restoreOnLoad ? am->GetAnimation(a.file) : nullptr;
        if (!anim)
            continue;
        ThxFunctorBase* end = AnimationEndFunctor(a.name);
        if (!anim->LoadState(a.name.c_str(), inner, end))
            delete end; // not taken when the record lacks the animation
    }
    UpdateParticles();
    app->InGameMenu().Load(outer);
    app->ObjectsList().Load(outer);
    app->PictureObjectsList().Load(outer);
    app->Effects().Load(outer);
    app->HintWindow().Load(outer);
}

// Makes a new functor on each call, because the animation that receives it takes it over. Null
// stands both for an unknown name and for an animation saved without an end action.
ThxFunctorBase* TChapterScene::AnimationEndFunctor(const std::string& name) const
{
    for (const TSavedAnimation& a : m_animations)
        if (a.name == name && a.onEnd)
            return MakeFunctor([fn = a.onEnd](hxCallbackArgs*) { fn(); });
    return nullptr;
}

// The name is the bare one that SaveAnimation stored, without folder or ending. An unregistered
// name plays nothing and returns false, and its end action does not run either.
bool TChapterScene::PlaySavedAnimation(const std::string& name, bool loop)
{
    for (const TSavedAnimation& a : m_animations)
        if (a.name == name)
            return GameAnim::Play(a.file, AnimationEndFunctor(name), loop);
    return false;
}

// ---- zooms ----

std::string TChapterScene::ZoomLayout(int k) const
{
    return SceneFile("zoom_" + std::to_string(k) + "\\layout.xml");
}

// With number 24 and k 2 this gives "S24_ZOOM2_CLOSE". DefineZoom registers the name, ShowZoom
// hands it to the frame and the destructor removes it, so all three must get it from here.
std::string TChapterScene::ZoomCloseCallback(int k) const
{
    return "S" + std::string(m_info.number) + "_ZOOM" + std::to_string(k) + "_CLOSE";
}

bool TChapterScene::IsZoomOpen(int k) const
{
    return k >= 1 && k <= ZoomCount() && m_zooms[size_t(k - 1)].flag && *m_zooms[size_t(k - 1)].flag;
}

// Gives the lowest-numbered open zoom, or 0 for none. Callers may pass the 0 on, as ZoomFrame and
// IsZoomOpen both refuse it.
int TChapterScene::OpenZoom() const
{
    for (int k = 1; k <= ZoomCount(); ++k)
        if (IsZoomOpen(k))
            return k;
    return 0;
}

bool TChapterScene::CoversWidgetAt(Fw::Widget* widget, int x, int y)
{
    // With no zoom open k is 0 and ZoomFrame returns null, so the test below leaves before k - 1
    // is used as an index.
    const int k = OpenZoom();
    TZoomScreenFrame* frame = ZoomFrame(k);
    hxManager* m = hxManager::Get();
    if (!widget || !frame || !m || !frame->OpenRect().Contains(x, y))
        return false;
    hxWidget* w = m->FindWidgetIfAny(widget->GetName());
    const int zoomLayer = m_zooms[size_t(k - 1)].secondFrame ? kSecondZoomLayer : kFirstZoomLayer;
    // Only widgets on a lower layer count as covered. Under a zoom on layer 10, a widget on 9 is
    // hidden, while one on 10 belongs to the zoom's own level and stays visible.
    return w && w->GetPropertyIntByName("Layer") < zoomLayer;
}

bool TChapterScene::CanHintPickableObject(std::string widgetName)
{
    hxWidget* w = OpenZoom() > 0 ? ui::Find(widgetName) : nullptr;
    if (!w || !w->GetFwWidget())
        return true;
    // The offsets start from the widget's middle, and left and top turn them into a screen
    // position. Only this one point is tested, so a pickable partly under the zoom can still be
    // hinted when its hint point is clear.
    int px = w->GetWidth() / 2, py = w->GetHeight() / 2;
    GetWidgetHintPoint(w, px, py);
    return !CoversWidgetAt(w->GetFwWidget(), int(w->GetLeft() + float(px)), int(w->GetTop() + float(py)));
}

TZoomScreenFrame* TChapterScene::ZoomFrame(int k) const
{
    GameApp* app = App();
    if (!app || k < 1 || k > ZoomCount())
        return nullptr;
    return m_zooms[size_t(k - 1)].secondFrame ? app->MiniZoomFrame() : app->ZoomFrame();
}

// Moves the zoom's flag, frame, pickables and hint blocks together, so scenes should open and
// close through here and not write the flag alone. Unanimated calls serve entry and restore and
// act at once; animated ones serve the player.
void TChapterScene::ShowZoom(int k, bool open, bool animated)
{
    if (k < 1 || k > ZoomCount() || !m_zooms[size_t(k - 1)].flag)
        return;
    TZoom& z = m_zooms[size_t(k - 1)];
    TZoomScreenFrame* frame = ZoomFrame(k);
    // A request during an appear, a disappear or a particle tail is dropped before anything
    // changes, so the flag and the picture cannot drift apart. Unanimated calls skip this check.
    if (animated && IsZoomFrameBusy(k))
        return;
    if (open && animated) // the player's opener; a restore reopens what the save holds
        CloseOtherZooms(frame, k);
    *z.flag = open;
    if (frame) {
        if (animated) {
            frame->SetOrigin(z.originX, z.originY);
            frame->SetContent(ZoomLayout(k));
            if (open)
                frame->PlayAppearAnimation(true);
            else
                frame->PlayDisappearAnimation(true);
        } else {
            ui::SetOnLayout(ZoomLayout(k), "Visible", open ? "1" : "0");
            if (open)
                frame->Show();
            else
                frame->Hide();
        }
        // An open zoom gives the frame its own close name, which leads back to OnZoomClose(k). A
        // closed one clears it, so the shared frame does not hold on to a finished zoom's
        // callback.
        frame->SetCloseCallback(open ? ZoomCloseCallback(k) : std::string());
    }
    ShowZoomPickables(k, open);
    UpdateParticles();
    SetArrowCursor();
    for (const std::string& item : z.hiddenFromHint) {
        if (open)
            DisablePickableHint(item);
        else
            EnablePickableHint(item);
    }
}

void TChapterScene::ShowZoomPickables(int k, bool open)
{
    // Pickables belong to a zoom by name alone. The closing underscore is part of the match: "z1_"
    // does not take in a widget whose name begins with "z10_".
    const std::string prefix = "z" + std::to_string(k) + "_";
    for (const TPickableObject& p : Pickables()) {
        if (p.widgetName.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (open)
            UnhidePickableObject(p.widgetName);
        else
            HidePickableObject(p.widgetName);
    }
}

bool TChapterScene::IsZoomFrameBusy(int k) const
{
    // The particle tail is the first half of a close: its end runs the frame's close callback,
    // which must still be the closing zoom's.
    TZoomScreenFrame* frame = ZoomFrame(k);
    return frame && (frame->IsAnimating() || frame->IsParticleTailPlaying());
}

void TChapterScene::CloseOtherZooms(TZoomScreenFrame* frame, int k)
{
    for (int j = 1; j <= ZoomCount(); ++j) {
        TZoom& other = m_zooms[size_t(j - 1)];
        if (j == k || !other.flag || !*other.flag)
            continue;
        *other.flag = false;
        ui::SetOnLayout(ZoomLayout(j), "Visible", "0");
        // The frame of the zoom being opened is left alone, since ShowZoom is about to give it new
        // content. Only the other frame is hidden and loses its callback.
        if (TZoomScreenFrame* otherFrame = ZoomFrame(j); otherFrame && otherFrame != frame) {
            otherFrame->SetCloseCallback(std::string());
            otherFrame->Hide();
        }
        ShowZoomPickables(j, false);
    }
}

void TChapterScene::OnZoomClose(int k)
{
    ShowZoom(k, false, true);
}

// Leaves the flag alone: the frame plays its tail, then runs the close callback, which reaches
// ShowZoom by way of OnZoomClose. Until then IsZoomOpen still answers true.
void TChapterScene::CloseZoomWithTail(int k)
{
    if (TZoomScreenFrame* frame = ZoomFrame(k))
        frame->CloseWithParticleTail();
}

// Works on the big frame whatever zoom is open, so it suits a zoom defined without secondFrame.
// The spot that opens zoom 1 goes at once, while the tail is still playing.
void TChapterScene::CloseZoomAndDropZoom1Target()
{
    if (GameApp* app = App(); app && app->ZoomFrame())
        app->ZoomFrame()->CloseWithParticleTail();
    RemoveTargetObject("Target_zoom_1");
}

// ---- sparkles ----

void TChapterScene::UpdateParticles()
{
    RefreshObjectWidgets();
    // The scene's own switches come after the shared object refresh, so a scene can override what
    // that set.
    UpdateSceneParticles();
    UpdateCityBackground();
}

int TChapterScene::Difficulty()
{
    GameApp* app = App();
    return app ? app->GetDifficulty() : 1;
}

void TChapterScene::SelectMusicTrack(int track)
{
    if (GameApp* app = App(); app && app->musicTracks)
        app->musicTracks->SelectMusicTrack(uint16_t(track));
}

void TChapterScene::SelectAmbientTrack(int track)
{
    if (GameApp* app = App(); app && app->ambienceTracks)
        app->ambienceTracks->SelectAmbientTrack(uint16_t(track));
}

void TChapterScene::AddJournalTask(const std::string& task)
{
    if (GameApp* app = App())
        app->AddJournalTask(task);
}

void TChapterScene::ShowHud()
{
    if (GameApp* app = App())
        app->Inventory().ShowHud();
}

void TChapterScene::SetArrowCursor()
{
    if (GameApp* app = App())
        app->GameCursor().SetKind(kCursorArrow);
}

void TChapterScene::HideHud()
{
    if (GameApp* app = App())
        app->Inventory().HideHud();
}

bool TChapterScene::IsAnimationPlaying(const std::string& file)
{
    return GameAnim::IsPlaying(file);
}

void TChapterScene::SetWidgetProperty(const std::string& widget, const char* property, const std::string& value)
{
    ui::SetText(widget, property, value);
    // A picture the story took away shows nothing where it stood; without an image the
    // widget would fill its rectangle with its colour.
    if (value.empty() && std::strcmp(property, "Image") == 0)
        ui::SetVisible(widget, false);
}

void TChapterScene::SetWidgetVisible(const std::string& widget, bool visible)
{
    ui::SetVisible(widget, visible);
}

void TChapterScene::ShowActionSparkle(const std::string& widget, bool open)
{
    // Action sparkles show at difficulty 1 only, which is also what Difficulty() answers without
    // an app. Second-sight sparkles ignore the difficulty.
    ui::SetVisible(widget, open && Difficulty() == 1);
}

void TChapterScene::ShowSecondSightSparkle(const std::string& widget, bool open)
{
    ui::SetVisible(widget, open);
}

std::string TChapterScene::SceneLowerName() const
{
    return StringToLower("screen_" + std::string(m_info.number));
}

void TChapterScene::UpdateCityBackground()
{
    GameApp* app = App();
    // A scene without this widget has no city view and is left alone. While the train moves the
    // view is hidden and its picture is not looked up.
    if (!app || !ui::Find("back_CITY"))
        return;
    const bool standing = !app->IsTrainMoving();
    ui::SetVisible("back_CITY", standing);
    if (standing)
        ui::SetText("back_CITY", "Image", app->GetCityBackgroundPath(CityBackgroundFolder()));
}

// ---- walking on ----

ThxFunctorBase* TChapterScene::SwitchToScreen(int state)
{
    // Captures the state number and not the scene, and fetches the app when it runs, so it does
    // not depend on the scene that made it still being there.
    return MakeFunctor([state](hxCallbackArgs*) {
        if (GameApp* app = GetGameApp())
            app->SwitchState(state, false);
    });
}

void TChapterScene::ExitTo(int state, const std::string& widgetName, const std::string& footstepSound)
{
    GameApp* app = App();
    ChangeScreen(app ? app->GetScene(state) : nullptr, SwitchToScreen(state), widgetName, false);
    if (!footstepSound.empty())
        PlaySound(footstepSound);
}

// ---- helpers ----

void TChapterScene::Say(const std::string& text)
{
    if (GameApp* app = App())
        app->HintWindow().ShowText(text, kTextColour);
}

void TChapterScene::PlaySound(const std::string& key, bool loop)
{
    if (GameApp* app = App(); app && app->SoundEffects())
        app->SoundEffects()->PlaySound(key, loop);
}

void TChapterScene::StartFearSounds(float minSeconds, float maxSeconds)
{
    // Clearing first makes a second call replace the group and its timing; without it each call
    // would add another set of the same sounds.
    m_randomSounds.Clear();
    const std::string fear[] = {"SE_FEAR_AMB1", "SE_FEAR_AMB2", "SE_FEAR_AMB3", "SE_FEAR_AMB4"};
    m_randomSounds.AddGroup(fear, 4, minSeconds, maxSeconds);
    m_randomSounds.ScheduleAll();
}

void TChapterScene::StopSound(const std::string& key)
{
    if (GameApp* app = App(); app && app->SoundEffects())
        app->SoundEffects()->StopSound(key);
}

bool TChapterScene::PlaySceneAnimation(const std::string& shortFile, ThxFunctorBase* end, bool loop)
{
    return GameAnim::Play(SceneFile(shortFile), end, loop);
}

std::string TChapterScene::CarriedItem() const
{
    GameApp* app = App();
    hxWidget* w = app ? app->GameCursor().GetAttachment() : nullptr;
    return w ? w->GetName() : std::string();
}

void TChapterScene::ConsumeCarriedItem(const std::string& inventoryWidgetName)
{
    GameApp* app = App();
    if (!app)
        return;
    // The item leaves the inventory even when it is not the one in hand. The cursor is emptied
    // only if it holds this very item, so a different carried item stays where it is.
    if (CarriedItem() == inventoryWidgetName)
        LetGoOfCarriedItem();
    app->Inventory().RemoveItem(inventoryWidgetName);
}

void TChapterScene::LetGoOfCarriedItem(bool resizeMark)
{
    if (GameApp* app = App()) {
        app->GameCursor().CancelDropCheck();
        app->GameCursor().AttachWidget(nullptr, 0, resizeMark);
    }
}

void TChapterScene::KeepCarriedItem()
{
    // Cancels the drop check but leaves the widget attached, so the item stays on the cursor after
    // the click. LetGoOfCarriedItem does both.
    if (GameApp* app = App())
        app->GameCursor().CancelDropCheck();
}

void TChapterScene::ReleaseAfterUse(const std::string& item, bool lastUse)
{
    if (lastUse)
        ConsumeCarriedItem(item);
    else
        LetGoOfCarriedItem();
}

bool TChapterScene::LastUseMade(const TLastUse& tool)
{
    // The tool is used up once every listed use has its flag set. An empty list also counts as
    // used up, because all_of is true for no elements.
    return std::all_of(tool.uses.begin(), tool.uses.end(),
                       [](const TToolUse& use) { return SavedFlag(use.state, use.flag); });
}

// Reads the live member of the other scene's object through its field table, not the save file, so
// that scene need not be on screen. An unknown state, a name that is not registered and a field
// that is not a Bool all read as false, so a misspelt flag looks like work not yet done.
bool TChapterScene::SavedFlag(int state, const std::string& flag)
{
    const auto* scene = dynamic_cast<const TChapterScene*>(SceneObject(state));
    if (!scene)
        return false;
    for (const TSavedField& f : scene->SavedFields())
        if (f.name == flag && f.type == TSavedField::Bool)
            return *static_cast<const bool*>(f.member);
    return false;
}

bool TChapterScene::HasItem(const std::string& inventoryWidgetName) const
{
    GameApp* app = App();
    return app && app->Inventory().HasItem(inventoryWidgetName);
}

// ---- second sight ----

bool TChapterScene::LensOwned()
{
    GameApp* app = App();
    return app && app->HasLens();
}

TChapterScene::TLensClick TChapterScene::ClickSecondSight()
{
    // Only the empty hand is answered here, with a random hint. For the lens or another item
    // nothing happens until the caller acts on the returned value.
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        if (GameApp* app = App())
            app->ShowRandomSecondSightHint();
        return TLensClick::NothingCarried;
    }
    return carried == kLensWidget ? TLensClick::Lens : TLensClick::OtherItem;
}

// ---- hints ----

THintInterface* TChapterScene::Hints() const
{
    // The manager set on entry comes first; the app's own serves a scene that has not been entered
    // and has none set.
    if (m_hintManager)
        return m_hintManager;
    GameApp* app = App();
    return app ? &app->HintManager() : nullptr;
}

bool TChapterScene::HintToWidget(const std::string& widget)
{
    THintInterface* hints = Hints();
    if (!hints)
        return false;
    hints->HintToWidgetName(widget);
    return true;
}

bool TChapterScene::HintSecondSight(const std::string& spot, bool showLensHint)
{
    THintInterface* hints = Hints();
    if (!hints)
        return false;
    hints->HintToWidgetName(spot);
    hints->SecondHintToWidgetName(kLensWidget);
    if (GameApp* app = App(); app && showLensHint)
        app->HintManager().ShowLensHint();
    return true;
}

bool TChapterScene::HintToZoomClose()
{
    if (THintInterface* hints = Hints())
        hints->HintToPoint(kZoomCloseX, kZoomCloseY, 0);
    // The result is false whether or not the close point was hinted, unlike HintToWidget, so it
    // cannot tell a caller that a hint was given.
    return false;
}

void TChapterScene::HintNothingToDo()
{
    if (GameApp* app = App())
        app->HintManager().HintNothingToDo();
}

bool TChapterScene::HasPendingBehind(int state)
{
    GameApp* app = App();
    return app && SceneHasPendingActions(m_info.sceneKey, app->GetScene(state));
}

// ---- pending work and reachable scenes ----

bool TChapterScene::Visit(std::vector<int>& visited) const
{
    // Exits can lead back to a scene already seen, and this list is what ends the recursion. A
    // scene met again answers false, which the callers take as nothing more to find there.
    if (std::find(visited.begin(), visited.end(), m_info.sceneKey) != visited.end())
        return false;
    visited.push_back(m_info.sceneKey);
    return true;
}

bool TChapterScene::HasPendingActions(std::vector<int>& visited)
{
    if (!Visit(visited))
        return false;
    // The scene's own work is asked first, then its open exits, depth first. If A leads to B and B
    // back to A, the walk marks A, then B, and A refuses the second visit, so the answer is false
    // unless one of them has work.
    if (HasOwnPendingActions())
        return true;
    GameApp* app = App();
    if (!app)
        return false;
    for (int state : OpenExits())
        if (THiddenObjectGame* scene = app->GetScene(state); scene && scene->HasPendingActions(visited))
            return true;
    return false;
}

void TChapterScene::CollectScreens(std::vector<int>& visited)
{
    // A SceneOnly scene still enters the list itself; only the scenes behind it are left out.
    if (!Visit(visited) || m_info.mapWalk == TMapWalk::SceneOnly)
        return;
    GameApp* app = App();
    if (!app)
        return;
    for (int state : OpenExits())
        if (THiddenObjectGame* scene = app->GetScene(state))
            scene->CollectScreens(visited);
}

// ---- cut-scenes ----

TTrailer* TChapterScene::Trailer(int ordinal) const
{
    // The ordinal counts from 1 in the order of the CreateTrailer calls. The ordinal given to
    // CreateTrailer goes into the id alone, so the two agree only when trailers are created in
    // sequence.
    return ordinal >= 1 && ordinal <= int(m_trailers.size()) ? m_trailers[size_t(ordinal - 1)].get() : nullptr;
}

void TChapterScene::StartCutScene(TTrailer* trailer, std::function<void()> onEnd, int musicTrack)
{
    if (musicTrack != kKeepMusic)
        SelectMusicTrack(musicTrack);
    if (trailer) {
        // Each trailer has one entry, found by its pointer and reused on later starts, so the list
        // does not grow when a cut-scene is repeated.
        auto it = std::find_if(m_cutSceneEnds.begin(), m_cutSceneEnds.end(),
                               [trailer](const TCutSceneEnd& e) { return e.trailer == trailer; });
        if (it == m_cutSceneEnds.end())
            it = m_cutSceneEnds.insert(m_cutSceneEnds.end(), TCutSceneEnd{trailer, nullptr, nullptr});
        ThxFunctorBase* end =
            onEnd ? MakeFunctor([fn = std::move(onEnd)](hxCallbackArgs*) { fn(); }) : nullptr;
        trailer->Init();
        trailer->Start(end);
        // The end being replaced may be the one running now (a cut-scene started again from
        // its own end): it lives until the next start.
        it->retired = std::move(it->current);
        // The entry owns the functor and the trailer works with the bare pointer. After a first
        // start current is A; a second makes A retired and B current; a third frees A and retires
        // B.
        it->current.reset(end);
    }
    HideHud();
}

// ---- other scenes ----

THiddenObjectGame* TChapterScene::SceneObject(int state)
{
    GameApp* app = App();
    return app ? app->GetScene(state) : nullptr;
}

bool TChapterScene::PuzzleSolved(int puzzleState)
{
    const THiddenObjectGame* puzzle = SceneObject(puzzleState);
    return puzzle && puzzle->m_iCurState >= 2;
}

// ---- lines ----

std::string FillNumber(const std::string& line, int number)
{
    // Replaces the first "%d" only: "%d of %d" with 3 becomes "3 of %d", ready for a second call.
    // It is plain text replacement, so other percent signs pass through unchanged.
    const size_t at = line.find("%d");
    if (at == std::string::npos)
        return line;
    return line.substr(0, at) + std::to_string(number) + line.substr(at + 2);
}

std::string Numbered(const std::string& prefix, int n, int digits)
{
    // The width counts digits without the sign. With prefix "a" and two digits, 7 gives "a07", -7
    // gives "a-07" and 123 stays "a123", as longer numbers are not cut.
    std::string number = std::to_string(n < 0 ? -n : n);
    if (int(number.size()) < digits)
        number.insert(0, size_t(digits) - number.size(), '0');
    return prefix + (n < 0 ? "-" : "") + number;
}

std::string TChapterScene::Line(const std::string& english) const
{
    // Named as the scene's source file, so the text comes from the scene's own section, as
    // the scene's LOC_GET_STRING texts do (without the ending it named no section at all).
    return LocGetString("Screen_" + std::string(m_info.number) + ".cpp", english);
}

void TChapterScene::SayOther(const std::string& text) const
{
    if (GameApp* app = App())
        app->HintWindow().ShowText(text, m_info.otherLineColour);
}

// ---- use spots ----

bool TChapterScene::UseSpot(const TUseSpot& row, const std::string& clicked)
{
    // True means that the spot was this row's, even if the hand was empty or held the wrong item;
    // that keeps UseSpots from trying further rows.
    if (clicked != row.spot)
        return false;
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        // The row's texts are read through their pointers, so an unused one must be an empty
        // string and not null.
        if (*row.lineWhenNothing)
            Say(Line(row.lineWhenNothing));
        if (*row.animationWhenNothing)
            PlaySceneAnimation(row.animationWhenNothing, nullptr, false);
        if (*row.soundWhenNothing)
            PlaySound(row.soundWhenNothing);
        return true;
    }
    if (carried != row.item) {
        if (*row.lineWhenOther)
            Say(Line(row.lineWhenOther));
        return true;
    }
    UseCarriedItem(row);
    return true;
}

void TChapterScene::UseCarriedItem(const TUseSpot& row) { PlayUseSteps(row, true); }

void TChapterScene::ClickStep(const TUseSpot& row) { PlayUseSteps(row, false); }

void TChapterScene::PlayUseSteps(const TUseSpot& row, bool withItem)
{
    // The order is part of what a row promises. The flag, the item and the spot are settled before
    // UpdateParticles, so the refresh draws the new state, and the row's last action comes after
    // it, when it can build on the finished step.
    if (*row.stopFirst)
        StopSound(row.stopFirst);
    if (*row.sound && !row.soundAfterSpot)
        PlaySound(row.sound);
    if (row.flag && !row.animationBeforeFlag)
        *row.flag = true;
    if (*row.lineOnUse)
        Say(Line(row.lineOnUse));
    if (*row.animation)
        PlaySavedAnimation(row.animation);
    if (row.flag && row.animationBeforeFlag)
        *row.flag = true;
    // The other use is read at this moment. When two rows share a tool and each points at the
    // other's flag, the first use finds false and only lets go of the tool; the second finds true
    // and removes it from the inventory.
    if (withItem && row.otherUseMade)
        ReleaseAfterUse(row.item, *row.otherUseMade);
    else if (withItem)
        ConsumeCarriedItem(row.item);
    if (row.removeSpot)
        RemoveTargetObject(row.spot);
    if (*row.sound && row.soundAfterSpot)
        PlaySound(row.sound);
    if (row.beforeRefresh)
        row.beforeRefresh();
    if (row.refresh)
        UpdateParticles();
    if (row.then)
        row.then();
}

bool TChapterScene::UseSpots(const std::vector<TUseSpot>& rows, const std::string& clicked)
{
    // The first row naming the clicked spot takes the click, so a later row for the same spot is
    // not reached.
    for (const TUseSpot& row : rows)
        if (UseSpot(row, clicked))
            return true;
    return false;
}

// ---- the tutorial step ----

bool TChapterScene::ShowTutorialStep(const std::vector<TTutorialStep>& steps, int index, TTutorialDisplay display)
{
    GameApp* app = App();
    if (!app)
        return false;
    TTutorialWindow& window = app->TutorialWindow();
    // An index outside the table closes the window, which is how CloseShowingTutorialMessage uses
    // it, with an empty table and -1. Closing comes before the enabled check, so a window can be
    // closed even when the tutorial is switched off.
    const bool inTable = index >= 0 && index < int(steps.size());
    if (!inTable || steps[size_t(index)].Kind() == TTutorialStepKind::Pause) {
        window.Close();
        return false;
    }
    if (display.onlyWhenEnabled && !window.IsEnabled())
        return false;
    // HiddenFirstTwo hides the skip control for index 0 and 1 and shows it from index 2 on.
    const bool hideSkip = display.skip == TTutorialSkip::Hidden ||
                          (display.skip == TTutorialSkip::HiddenFirstTwo && index <= 1);
    const TTutorialStep& step = steps[size_t(index)];
    window.Show(step.text, step.widget, hideSkip, nullptr);
    return true;
}

void TChapterScene::CloseShowingTutorialMessage()
{
    GameApp* app = App();
    if (app && app->TutorialWindow().IsEnabled() && app->TutorialWindow().m_bTutorialVisible)
        ShowTutorialStep({}, -1);
}

// ---- the way back and the return ----

bool TChapterScene::ClickBack(const std::string& clicked)
{
    if (clicked != "Target_Back")
        return false;
    // With an item in hand the click is used up but the scene is not left; the player has to put
    // the item away first.
    if (CarriedItem().empty())
        LeaveToParent();
    return true;
}

bool TChapterScene::BackControlClick()
{
    // During the fade-out a change of screen is already under way, so a second click is refused
    // and makes no sound.
    if (GameAnim::IsPlaying(kFadeOut))
        return false;
    PlaySound("SE_CLICK_CHANGESCREEN");
    return true;
}

void TChapterScene::GoBackToParent()
{
    if (BackControlClick())
        LeaveToParent();
}

void TChapterScene::CollectThroughParent(std::vector<int>& visited)
{
    if (THiddenObjectGame* parent = SceneObject(m_info.parentState))
        parent->CollectScreens(visited);
}

void TChapterScene::LeaveToParent()
{
    ExitTo(m_info.parentState, "", "");
}

void TChapterScene::StartReturn(int state)
{
    m_returnState = state;
    m_fReturnTime = GameNow() + kReturnDelay;
}

void TChapterScene::ResumeReturnOfFinishedScene()
{
    // State 0 means that there is no return to resume. Otherwise the full delay starts afresh and
    // Update makes the exit when it has passed.
    if (const int state = ReturnStateWhenEnteredFinished(); state != 0)
        StartReturn(state);
}

float TChapterScene::GameNow()
{
    return float(GetGameTime());
}
