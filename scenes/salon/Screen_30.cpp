// TScreen_30: the beauty salon of the poisoner, where the chapter ends with her lure.
#include "scenes/salon/Screen_30.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/salon/Screen_30P1.h"
#include "sound/Voice.h"

namespace {

const TSceneInfo kInfo30 = {.number = "30",
                          .stateId = STATE_SCREEN_30,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_30\\",
                          .outerElement = "Screen_30State",
                          .innerElement = "Screen_30State",
                          .sceneKey = 130,
                          .musicTrack = 5,
                          .ambientTrack = 6};

constexpr const char* kCocktail = "inventory_poisoness_cocktail";
constexpr const char* kPencil30 = "inventory_pencil";
constexpr const char* kChisel = "inventory_chisel";
constexpr const char* kAntidote30 = "inventory_antidot";
constexpr const char* kGreeting = "Did you bring my cocktail? Just put it on the table.";

const TScreen_30P1* Relief()
{
    return TChapterScene::SceneAt<TScreen_30P1>(STATE_SCREEN_30P1);
}

} // namespace

TScreen_30::TScreen_30() : TSalonLocation(kInfo30)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bPoisonessCocktailUsed", m_bPoisonessCocktailUsed);
    SaveBool("m_bManicureKnifeTaken", m_bManicureKnifeTaken);
    SaveBool("m_bTrailer1Playing", m_bTrailer1Playing);
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
    SaveBool("m_bPencilUsed", m_bPencilUsed);
    SaveBool("m_bChiselUsed", m_bChiselUsed);
    SaveBool("m_bCrystalTaken", m_bCrystalTaken);
    SaveBool("m_bSSUsed", m_bSSUsed);
    SaveInt("m_iInfoClicked", m_iInfoClicked);

    SaveAnimation("30_Black_widow.xml", "x30_Black_widow", nullptr);
    SaveAnimation("BLACK_WIDOW_lure.xml", [this] { OnBlackWidowLureEnd(); });
    SaveAnimation("use_SS.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_pc.xml", [this] { OnZ1UsePcEnd(); });
    SaveAnimation("zoom_2\\z2_use_pencil.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_chisel.xml", nullptr);

    DefineZoom(1, m_bZoom1, 126, 413);
    DefineZoom(2, m_bZoom2, 879, 476);
    CreateTrailer("screen\\Trailer_30_Black_Widow_poison", 1);
    m_zoom1Closed.reset(MakeFunctor([this](hxCallbackArgs*) { OnZoom1ClosedAfterCocktail(); }));

    DealsIn(kCocktail, "Poisoness Cocktail");
    DealsIn(kPencil30, "Pencil");
    DealsIn(kChisel, "Chisel");
}

TScreen_30::~TScreen_30()
{
    if (GameApp* app = App(); app && app->ZoomFrame())
        app->ZoomFrame()->SetOnClosed(nullptr);
}

// ---- entering ----

void TScreen_30::RegisterObjects()
{
    AddTargetObject("Target_Back", kCursorBack);
    for (const char* spot : {"Target_zoom_1", "Target_zoom_2", "Target_Screen_30_p1"})
        AddTargetObject(spot, kCursorZoom);
    for (const char* spot : {"Target_SS", "z1_Target_use_pc", "z2_Target_use_pencil", "z2_Target_use_chisel"})
        AddTargetObject(spot, kCursorUse);
    AddPickableObject("z1_manicure_knife", "inventory_manicure_knife", LocGetInventory("Manicure Knife"),
                      "z1_Particle_manicure_knife", true, false);
    if (GameApp* app = App(); app && app->ZoomFrame())
        app->ZoomFrame()->SetOnClosed(nullptr);
}

void TScreen_30::RestoreScene()
{
    GameApp* app = App();
    if (app && IsTesterProfile())
        app->SetHasLens(true);
    PlaySceneAnimation("loop_light.xml", nullptr, true);
    PlaySceneAnimation("loop_SS.xml", nullptr, true);
    // The cocktail set down, the table's zoom left open or closing: it stays closed, and the
    // lure its close would have begun begins once the scene is in.
    if (CocktailSetDown() && m_bZoom1)
        ShowZoom(1, false, false);
}

bool TScreen_30::CocktailSetDown() const
{
    return m_bPoisonessCocktailUsed && !m_bTrailer1Playing && !m_bTrailer1Played &&
           !IsAnimationPlaying(SceneFile("zoom_1\\z1_use_pc.xml"));
}

void TScreen_30::GreetAsTheVillain()
{
    Say(Line(kGreeting));
    if (GameApp* app = App(); app && app->Voice())
        app->Voice()->Play("anim_30_Black_widow", false, 1.0f);
    PlaySavedAnimation("x30_Black_widow");
}

void TScreen_30::OnSceneEnterComplete()
{
    if (m_iCurState == 0) {
        GreetAsTheVillain();
        m_iCurState = 1;
    }
    if (CocktailSetDown())
        m_bTrailer1Playing = true;
    // Left during the lure's cut-scene: it runs again.
    if (m_bTrailer1Playing && !m_bTrailer1Played)
        StartLureCutScene();
}

// ---- the view ----

void TScreen_30::UpdateSceneParticles()
{
    const TScreen_30P1* relief = Relief();
    const int level = relief ? relief->m_iCurState : 0;
    auto r = [relief](bool TScreen_30P1::*flag) { return relief && relief->*flag; };
    ShowActionSparkle("Particle_Screen_30_p1", !r(&TScreen_30P1::m_bPoisonTaken));
    ShowActionSparkle("Particle_zoom_1", !m_bPoisonessCocktailUsed);
    ShowActionSparkle("Particle_zoom_2", true);
    SetWidgetVisible("Target_zoom_2", !(m_bCrystalTaken && level > 0));
    const char* frame = r(&TScreen_30P1::m_bPoisonTaken)       ? "8"
                        : r(&TScreen_30P1::m_bAntidotTaken)    ? "7"
                        : r(&TScreen_30P1::m_bBoxClosedClicked) ? "6"
                        : level >= 4                            ? "5"
                        : level == 3                            ? "4"
                        : level == 2                            ? "3"
                        : level == 1                            ? "2"
                        : r(&TScreen_30P1::m_bReliefPartUsed)   ? "1"
                                                                : nullptr;
    if (frame)
        SetWidgetProperty("30_p1", "TileAnimFrameIndex", frame);
    SetWidgetVisible("1_manicure_knife", !m_bManicureKnifeTaken);
    SetWidgetVisible("1_poisoness_cocktail", m_bPoisonessCocktailUsed);
    SetWidgetVisible("2_use_pencil", m_bPencilUsed);
    SetWidgetVisible("2_use_chisel", m_bChiselUsed);
}

void TScreen_30::ShowZoom(int k, bool open, bool animated)
{
    // The table stays open while the cocktail is set down.
    if (k == 1 && !open && animated && IsAnimationPlaying(SceneFile("zoom_1\\z1_use_pc.xml")))
        return;
    TSalonLocation::ShowZoom(k, open, animated);
}

// ---- hot spots ----

void TScreen_30::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_28, "", false, true},
        {"Target_Screen_30_p1", STATE_SCREEN_30P1, "", false, true},
    };
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    const std::string carried = CarriedItem();
    if (name == "z1_Target_use_pc") {
        if (carried.empty()) {
            Say(Line("Print of a glass... I'd better put a glass of golden French cocktail that she deserves here."));
        } else if (carried == kCocktail) {
            m_bPoisonessCocktailUsed = true;
            PlaySavedAnimation("z1_use_pc");
            ConsumeCarriedItem(kCocktail);
            RemoveTargetObject(name);
            UpdateParticles();
        }
    } else if (name == "z2_Target_use_pencil") {
        if (carried.empty()) {
            Say(Line(m_bPencilUsed ? "Relief parts scetch, I wonder why somebody notes such things, maybe they are "
                                     "important?"
                                   : "Something was written here, but how may I make this text visible? Maybe a "
                                     "pencil will help."));
        } else if (carried == kPencil30) {
            PlaySound("SE_s30z2_use_pencil");
            m_bPencilUsed = true;
            PlaySavedAnimation("z2_use_pencil");
            ConsumeCarriedItem(kPencil30);
            AddJournalTask("task_loc_30_z2_wall_code_8");
            UpdateParticles();
        }
    } else if (name == "z2_Target_use_chisel") {
        if (carried.empty()) {
            Say(Line("Stuck. Maybe I could pick it up with something like chisel?"));
            PlaySceneAnimation("zoom_2\\z2_click_board.xml", nullptr, false);
        } else if (carried == kChisel) {
            PlaySound("SE_s30z2_use_chisel");
            m_bChiselUsed = true;
            PlaySavedAnimation("z2_use_chisel");
            ConsumeCarriedItem(kChisel);
            UpdateParticles();
            AddPickableObject("z2_crystal_3", "inventory_crystal_3", LocGetInventory("Crystal"), "", true, false);
        }
    } else if (name == "Target_SS") {
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        m_bSSUsed = true;
        PlaySound("SE_x0_mystichit");
        SelectMusicTrack(9);
        PlaySavedAnimation("use_SS");
        LetGoOfCarriedItem();
        AddTargetObject("Target_info1", kCursorUse);
        UpdateParticles();
    } else if (name == "Target_info1") {
        if (m_iInfoClicked == 0) {
            Say(Line("Seems like Black widow confused me for boy from bar and she wants her cocktail. It is a good "
                     "opportunity to lure her to train."));
            m_iInfoClicked = 1;
        } else {
            GreetAsTheVillain();
            RemoveTargetObject(name);
            m_iInfoClicked = 2;
        }
    }
}

void TScreen_30::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "z1_manicure_knife" || name == "z2_crystal_3") {
        (name == "z1_manicure_knife" ? m_bManicureKnifeTaken : m_bCrystalTaken) = true;
        UpdateParticles();
    }
    TSalonLocation::OnPickableObjectPicked(widget, object);
}

// ---- the lure ----

void TScreen_30::OnZ1UsePcEnd()
{
    RemoveTargetObject("Target_zoom_1");
    if (GameApp* app = App(); app && app->ZoomFrame())
        app->ZoomFrame()->SetOnClosed(m_zoom1Closed.get());
    CloseZoomWithTail(1);
}

void TScreen_30::StartLureCutScene()
{
    if (GameApp* app = App())
        app->Inventory().RemoveItem(kAntidote30);
    StartCutScene(Trailer(1), [this] { OnTrailer1End(); }, 1);
}

void TScreen_30::OnZoom1ClosedAfterCocktail()
{
    m_bTrailer1Playing = true;
    StartLureCutScene();
}

void TScreen_30::OnTrailer1End()
{
    if (GameApp* app = App())
        app->Inventory().RemoveItem(kAntidote30);
    m_bTrailer1Played = true;
    PlaySavedAnimation("BLACK_WIDOW_lure");
    ShowHud();
}

void TScreen_30::OnBlackWidowLureEnd()
{
    // The chapter ends at once, without the fade of a scene change.
    if (GameApp* app = App())
        app->SwitchState(STATE_SCREEN_06, false);
}

// ---- hints and pending work ----

bool TScreen_30::TableWorkOpen() const
{
    return (!m_bPoisonessCocktailUsed && HasItem(kCocktail)) || !m_bManicureKnifeTaken;
}

bool TScreen_30::BoardWorkOpen() const
{
    return (!m_bPencilUsed && HasItem(kPencil30)) || (!m_bChiselUsed && HasItem(kChisel)) ||
           (m_bChiselUsed && !m_bCrystalTaken);
}

bool TScreen_30::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        if (!m_bPoisonessCocktailUsed && HasItem(kCocktail))
            return HintToWidget("z1_Target_use_pc");
        if (!m_bManicureKnifeTaken)
            return true;
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (!m_bPencilUsed && HasItem(kPencil30))
            return HintToWidget("z2_Target_use_pencil");
        if (!m_bChiselUsed && HasItem(kChisel))
            return HintToWidget("z2_Target_use_chisel");
        if (m_bChiselUsed && !m_bCrystalTaken)
            return true;
        return HintToZoomClose();
    }
    if (!m_bSSUsed)
        return HintSecondSight("Target_SS", true);
    if (TableWorkOpen())
        HintToWidget("Target_zoom_1");
    else if (BoardWorkOpen())
        HintToWidget("Target_zoom_2");
    else if (HasPendingBehind(STATE_SCREEN_30P1))
        HintToWidget("Target_Screen_30_p1");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_30::HasOwnPendingActions()
{
    return !m_bSSUsed || TableWorkOpen() || BoardWorkOpen();
}

std::vector<int> TScreen_30::OpenExits()
{
    return {STATE_SCREEN_30P1, STATE_SCREEN_28};
}

void TScreen_30::CollectScreens(std::vector<int>& visited)
{
    if (!Visit(visited))
        return;
    if (THiddenObjectGame* street = SceneObject(STATE_SCREEN_28))
        street->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_30()
{
    return new TScreen_30();
}
