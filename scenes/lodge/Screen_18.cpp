// TScreen_18: the lodge hall. Three strands run side by side: the hall (column shard, knight
// columns, the wall, the vase and the mosaic hideout), zoom 1 (second sight, emerald ring, X
// key, wax print, rune mould) and zoom 2 (the vessel and the liquid nitrogen). The cut-scene
// after scene 18P1's stone ends in the hub.
#include "scenes/lodge/Screen_18.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "scenes/lodge/LodgeScenes.h"
#include "scenes/lodge/Screen_18P1.h"
#include "scenes/lodge/Screen_19.h"
#include "studio/hxWidget.h"

#include <cmath>
#include <cstdlib>

namespace {

// Runs one scene as a set of progress flags. A click on a hot spot checks the carried item, sets a
// flag, plays an animation and adds or removes the spots of the next step, so the set of live
// spots mirrors the flags. The view, the hints and the pending-work tests are derived from the
// same flags, and a new step has to be added to each of them. The column puzzle runs on
// m_iCurState: 1 while the pieces turn, 2 once the wall is open. The skip clock's static calls are
// shared by the column and emerald puzzles, so the open zoom decides whose time is stored.
const TSceneInfo kInfo18 = {.number = "18",
                          .stateId = STATE_SCREEN_18,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\Screen_18\\",
                          .outerElement = "Screen_18State",
                          .innerElement = "Screen_18State",
                          .sceneKey = 118,
                          .musicTrack = 1,
                          .ambientTrack = 6};

constexpr const char* kTongs18 = "inventory_tongs";
constexpr const char* kEmerald = "inventory_emerald";
constexpr const char* kXKey = "inventory_X_key";
constexpr const char* kWax18 = "inventory_wax";
constexpr const char* kMoltenWax = "inventory_molten_wax";
constexpr const char* kWaterBucket18 = "inventory_water_bucket";
constexpr const char* kColumnShard = "inventory_column_shard";
constexpr const char* kUseSS = "screen\\screen_18\\use_SS.xml";
// The escape \x92 ends at the "v" because that is not a hex digit. A letter from a to f straight
// after it would be read as part of the escape, so take care when rewording.
constexpr const char* kPrintLine = "How can I obtain this sign? It is definitely the same form as I\x92ve seen on statue pedestal nearby. Maybe I could cast wax here to resemble the form?";
constexpr const char* kClearPrintLine = "What a clear print. Someone have already taken important thing from here before us...";

// Row 0 is the left column and row 1 the right, matching the side index in UpdateSceneParticles.
// Entry k names piece k + 1, and NumberAfter reads that trailing digit back from a clicked widget.
const char* const kPieceNames[2][TScreen_18::kPieces] = {
    {"Colonna_ritsar_L1", "Colonna_ritsar_L2", "Colonna_ritsar_L3", "Colonna_ritsar_L4"},
    {"Colonna_ritsar_R1", "Colonna_ritsar_R2", "Colonna_ritsar_R3", "Colonna_ritsar_R4"},
};

// Gem widgets count from 1 to kGems, while m_bZ1Pressed counts from 0, so gem n always goes with
// entry n - 1.
std::string GemName(int n)
{
    return "z1_s" + std::to_string(n);
}

// The number written after a name's first `prefix` characters, or 0 when there is none within
// 1..last (the name comes from a widget: it is checked before it indexes).
int NumberAfter(const std::string& name, size_t prefix, int last)
{
    // One or two characters may follow the prefix, which also keeps the sum below far from
    // overflow. With prefix 4 and last 7, "z1_s7" gives 7, "z1_s12" gives 0 as out of range, and
    // "z1_s1_glow" gives 0 as too long.
    if (name.size() <= prefix || name.size() > prefix + 2)
        return 0;
    int n = 0;
    for (size_t i = prefix; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n >= 1 && n <= last ? n : 0;
}

} // namespace

TScreen_18::TScreen_18()
    : TLodgeLocation(kInfo18), m_ringSkip("s_18Z1_skip", [this] { OnEmeraldSkip(); }),
      m_columnSkip("s_18_skip", [this] { OnColumnSkip(); })
{
    // These calls follow the member order in the header. A new progress flag needs a call here as
    // well, otherwise it is back at its default whenever the scene object is made again from a
    // save.
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveWholeNumber("m_fSkipPassedTime", m_fSkipPassedTime);
    SaveWholeNumber("m_fZ1SkipPassedTime", m_fZ1SkipPassedTime);
    SaveBool("m_bZ2TargetClicked", m_bZ2TargetClicked);
    SaveBool("m_bTongsUsed", m_bTongsUsed);
    SaveBool("m_bLiquidNitrogenTaken", m_bLiquidNitrogenTaken);
    SaveBool("m_bSSZ1Used", m_bSSZ1Used);
    SaveBool("m_bEmeraldUsed", m_bEmeraldUsed);
    SaveBool("m_bXKeyUsed", m_bXKeyUsed);
    SaveBool("m_bXKeyClicked", m_bXKeyClicked);
    SaveBool("m_bMoltenWaxUsed", m_bMoltenWaxUsed);
    SaveBool("m_bWaterBucketUsed", m_bWaterBucketUsed);
    SaveBool("m_bRuneMouldTaken", m_bRuneMouldTaken);
    // The saved entries are numbered from 0 like the array, not from 1 like the gem widgets.
    for (int i = 0; i < kGems; ++i)
        SaveBool(Numbered("m_bZ1Pressed", i), m_bZ1Pressed[i]);
    SaveBool("m_bColumnShardUsed", m_bColumnShardUsed);
    SaveBool("m_bSSUsed", m_bSSUsed);
    // The count takes just the values 0 (untouched), 1 (lever found) and 2 (hideout open), and 0
    // and 2 are given as its limits.
    SaveInt("m_iVaseClickCnt", m_iVaseClickCnt, 0, 2);
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);

    static const struct {
        const char* name;
        const char* file;
    } kAnimations[] = {
        {"use_column_shard", "screen\\screen_18\\use_column_shard.xml"},
        {"wall_open", "screen\\Screen_18\\wall_open.xml"},
        {"use_SS", kUseSS},
        {"click_vase", "screen\\screen_18\\click_vase.xml"},
        {"open_mosaics_mg", "screen\\screen_18\\open_mosaics_mg.xml"},
        {"z1_use_SS", "screen\\screen_18\\zoom_1\\z1_use_SS.xml"},
        {"use_emerald", "screen\\screen_18\\zoom_1\\use_emerald.xml"},
        {"use_X_key", "screen\\screen_18\\zoom_1\\use_X_key.xml"},
        {"X_key_click", "screen\\screen_18\\zoom_1\\X_key_click.xml"},
        {"use_molten_wax", "screen\\screen_18\\zoom_1\\use_molten_wax.xml"},
        {"use_water_bucket", "screen\\screen_18\\zoom_1\\use_water_bucket.xml"},
        {"z1_picture_up", "screen\\screen_18\\zoom_1\\z1_picture_up.xml"},
        {"z2_CLICK", "screen\\screen_18\\zoom_2\\z2_CLICK.xml"},
    };
    for (const auto& a : kAnimations)
        SaveAnimationFile(a.name, a.file, true, nullptr);
    // Kept out of the table because it needs a callback: the nitrogen becomes an item in
    // OnTongsUsed, when the tongs animation is over, and not at the click.
    SaveAnimationFile("z2_use_tongs", "screen\\screen_18\\zoom_2\\z2_use_tongs.xml", true, [this] { OnTongsUsed(); });

    DefineZoom(1, m_bZoom1, 83, 426);
    DefineZoom(2, m_bZoom2, 767, 458);
    m_pTrailer1 = CreateTrailer("screen\\Trailer_18_philosophers'_stone", 1);

    DealsIn("inventory_rune_mould", "Rune Mould");
    DealsIn("inventory_scissors", "Scissors");
    DealsIn("inventory_liquid_nitrogen", "Liquid Nitrogen");
    DealsIn("inventory_hook", "Hook");
    DealsIn("inventory_noose", "Noose");
    DealsIn("inventory_wooden_handle", "Wooden Handle");
    DealsIn(kEmerald, "Emerald");
    DealsIn(kTongs18, "Tons");
    DealsIn(kEmerald, "Emerald");
    DealsIn(kXKey, "X Key");
    DealsIn(kWax18, "Wax");
    DealsIn(kMoltenWax, "Molten Wax");
    DealsIn(kWaterBucket18, "Water Bucket");
    DealsIn(kColumnShard, "Column Shard");

    SetUpPieces();
}

// Puts the springs at the header's start table. From there a left piece needs 1, 2, 0 and 2 clicks
// to reach place 1, and each right piece needs 1.
void TScreen_18::SetUpPieces()
{
    for (int k = 0; k < kPieces; ++k) {
        for (hxSpring* s : {&m_aLeftPieces[size_t(k)], &m_aRightPieces[size_t(k)]}) {
            *s = hxSpring();
            s->k = kPieceStiffness;
            // Twice the root of the stiffness is critical damping for a unit mass, about 63.2 for
            // a stiffness of 1000: the piece reaches its place quickly without swinging past it.
            // Change the two together.
            s->d = 2.0f * std::sqrt(kPieceStiffness);
            s->settleDistance = kPieceSnap;
        }
        // Position and target start equal, so a piece rests until ClickPiece moves its target.
        m_aLeftPieces[size_t(k)].position = m_aLeftPieces[size_t(k)].target = kLeftStart[k];
        m_aRightPieces[size_t(k)].position = m_aRightPieces[size_t(k)].target = kRightStart[k];
    }
}

// ---- other scenes ----

int TScreen_18::MosaicState() const
{
    return StoryState::CurState18P1();
}

bool TScreen_18::MosaicsUsed() const
{
    return StoryState::MosaicsUsed18P1();
}

// ---- entering and leaving ----

void TScreen_18::RegisterObjects()
{
    // Just the spots that exist from the start. The gems, the X keyhole, the column pieces, the
    // vase and the others are added by the step that makes them usable.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},
        {"Target_Screen_19", kCursorForwardRight},
        {"z1_Target_SS", kCursorUse},
        {"z1_Target_use_emerald", kCursorUse},
        {"z2_Target_CLICK", kCursorHand},
        {"Target_lodge_info", kCursorUse},
        {"Target_use_column_shard", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
}

void TScreen_18::RestoreScene()
{
    PlaySceneAnimation("loop_SS.xml", nullptr, true);
    PlaySceneAnimation("zoom_1\\z1_loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("zoom_2\\z2_loop_after_start.xml", nullptr, true);
    RecordDeveloperLens(false, false);
}

void TScreen_18::FinishEnter()
{
    // Takes up the column puzzle's skip clock again when the player comes back in the middle of
    // it. StartColumnPuzzle makes the same call for the first start.
    if (m_iCurState == 1)
        m_columnSkip.Begin(m_fSkipPassedTime, ColumnText());
}

void TScreen_18::OnSceneEnterComplete()
{
    // The played flag is set in OnTrailerEnd and not here, so a cut-scene that never reached its
    // end starts again on the next entry.
    if (MosaicState() >= 3 && !m_bTrailer1Played)
        StartCutScene(m_pTrailer1, [this] { OnTrailerEnd(); }, kKeepMusic);
}

void TScreen_18::OnTrailerEnd()
{
    SelectMusicTrack(1);
    // Set before the switch to the hub, so that coming back to this scene does not start the
    // cut-scene a second time.
    m_bTrailer1Played = true;
    UpdateParticles();
    ShowHud();
    // Straight to the hub, without a fade-out.
    if (GameApp* app = App())
        app->SwitchState(STATE_SCREEN_06, false);
}

void TScreen_18::LeaveFor(int state)
{
    GameApp* app = App();
    // The time is read when the functor runs and not at the click, so whatever passes between the
    // click and the switch is counted too.
    ThxFunctorBase* go = MakeFunctor([this, state](hxCallbackArgs*) {
        // Only the knight columns' time: zoom 1's ring keeps its own.
        if (!m_bZoom1)
            m_fSkipPassedTime = TLodgeSkip::Spent(this, m_fSkipPassedTime);
        if (GameApp* a = App())
            a->SwitchState(state, false);
    });
    ChangeScreen(app ? app->GetScene(state) : nullptr, go, "", false);
}

void TScreen_18::SaveState()
{
    // Spent is a static call on the one running clock, so the open zoom tells whose time it is.
    // Storing it in the wrong field would give one puzzle the waiting time of the other.
    if (m_bZoom1)
        m_fZ1SkipPassedTime = TLodgeSkip::Spent(this, m_fZ1SkipPassedTime);
    else
        m_fSkipPassedTime = TLodgeSkip::Spent(this, m_fSkipPassedTime);
    TLodgeLocation::SaveState();
}

// ---- zooms ----

void TScreen_18::ShowZoom(int k, bool open, bool animated)
{
    // An animated request is dropped while the zoom's frame is still moving. Requests without
    // animation pass at any time.
    if (animated && IsZoomFrameBusy(k))
        return;
    TLodgeLocation::ShowZoom(k, open, animated);
    if (k != 1)
        return;
    if (open) {
        if (m_bXKeyClicked)
            Say(Line(kClearPrintLine));
        // Resumes a ring left unfinished. The first start is not covered here, because the emerald
        // is set while the zoom is already open; StartEmeraldPuzzle begins the clock in that case.
        if (m_bEmeraldUsed && !AreAllEmeraldsLit())
            m_ringSkip.Begin(m_fZ1SkipPassedTime, LOC_GET_STRING("I need to press highlight all emeralds..."));
    } else {
        // Closing the zoom stops the clock and keeps the time reached, which the next opening
        // hands back to Begin.
        m_fZ1SkipPassedTime = TLodgeSkip::End();
    }
}

bool TScreen_18::IsSecondSightAvailable()
{
    // Zoom 1 and the hall each have one use of their own. The hall's waits for state 2, which is
    // also when SolveColumnPuzzle adds Target_SS.
    if (m_bZoom1)
        return !m_bSSZ1Used;
    return m_iCurState == 2 && !m_bSSUsed;
}

// ---- the emerald ring ----

void TScreen_18::StartEmeraldPuzzle()
{
    // The gems become clickable only once the missing emerald is in place, so no gem can be lit
    // before that.
    for (int n = 1; n <= kGems; ++n)
        AddTargetObject(GemName(n), kCursorUse);
    m_ringSkip.Begin(m_fZ1SkipPassedTime, LOC_GET_STRING("I need to press highlight all emeralds..."));
}

bool TScreen_18::AreAllEmeraldsLit() const
{
    for (bool lit : m_bZ1Pressed)
        if (!lit)
            return false;
    return true;
}

// Flips the clicked gem and its two neighbours on a ring of seven. Any number outside 1 to kGems
// is ignored, including the 0 that NumberAfter gives for a name it cannot read.
void TScreen_18::ClickGem(int n)
{
    if (n < 1 || n > kGems)
        return;
    const int i = n - 1;
    // The remainders close the ring: gem 1 is entry 0 and flips entries 0, 1 and 6, that is gems
    // 1, 2 and 7. Adding kGems before subtracting keeps the index from going negative. From a dark
    // ring, one click on each of the seven gems flips every entry three times and lights them all.
    for (int j : {i, (i + 1) % kGems, (i + kGems - 1) % kGems})
        m_bZ1Pressed[j] = !m_bZ1Pressed[j];
    if (AreAllEmeraldsLit())
        SolveEmeraldPuzzle();
    UpdateParticles();
}

void TScreen_18::SolveEmeraldPuzzle()
{
    // Changes nothing after a normal solution, but a skip can arrive with gems still dark, and the
    // view, the hints and the X key step all read these entries.
    for (bool& lit : m_bZ1Pressed)
        lit = true;
    PlaySavedAnimation("z1_picture_up");
    PlaySound("SE_s18z1_pictureup");
    // With the gem spots gone no later click can put a gem out again, so the solved state is
    // final.
    for (int n = 1; n <= kGems; ++n)
        RemoveTargetObject(GemName(n));
    AddTargetObject("z1_Target_use_X_key", kCursorUse);
    TLodgeSkip::End();
}

void TScreen_18::OnEmeraldSkip()
{
    SolveEmeraldPuzzle();
}

// ---- the knight columns ----

float TScreen_18::PiecePlace(float position)
{
    // Folds an ever-growing position into one turn of three places. Position 5 is 1.667 turns, the
    // fraction 0.667 is kept, and the place is 2. Using floor and not a cast makes negative
    // positions work too: -1 also gives place 2.
    const float third = position * 0.33333334f;
    return (third - std::floor(third)) * 3.0f;
}

bool TScreen_18::IsPieceAligned(float position)
{
    // The tolerance accepts places from about 0.9 to 1.1. It is tested on the moving position and
    // not on the target, so a click counts once the piece has turned that far.
    return std::fabs(PiecePlace(position) - 1.0f) <= 0.1f;
}

bool TScreen_18::AreColumnsAligned() const
{
    for (int k = 0; k < kPieces; ++k)
        if (!IsPieceAligned(m_aLeftPieces[size_t(k)].position) || !IsPieceAligned(m_aRightPieces[size_t(k)].position))
            return false;
    return true;
}

std::string TScreen_18::ColumnText() const
{
    return LOC_GET_STRING("Rotate the parts of columns so both knights look like as knight statues on the second floor of the lodge.");
}

void TScreen_18::StartColumnPuzzle()
{
    for (const auto& column : kPieceNames)
        for (const char* piece : column)
            AddTargetObject(piece, kCursorUse);
    // State 1 is what makes UpdateScene move the pieces. It also takes zoom 1's spot away, so the
    // ring's clock cannot be started from the hall while the columns' clock runs.
    m_iCurState = 1;
    m_columnSkip.Begin(m_fSkipPassedTime, ColumnText());
}

void TScreen_18::ClickPiece(bool left, int k)
{
    // Also drops the 0 from NumberAfter, which would otherwise index before the first piece.
    if (k < 1 || k > kPieces)
        return;
    (left ? m_aLeftPieces : m_aRightPieces)[size_t(k - 1)].target += 1.0f;
    PlaySound("SE_s18_rotate");
}

// Reached from UpdateScene when the columns match and from the skip. It moves the scene to state
// 2, which ends the spring updates and opens the hall's second sight.
void TScreen_18::SolveColumnPuzzle()
{
    for (const auto& column : kPieceNames)
        for (const char* piece : column)
            RemoveTargetObject(piece);
    AddTargetObject("Target_SS", kCursorUse);
    PlaySavedAnimation("wall_open");
    AddJournalTask("task_loc_18_open_secret_lodge");
    PlaySound("SE_s18_wallopen");
    m_iCurState = 2;
    TLodgeSkip::End();
    UpdateParticles();
}

void TScreen_18::OnColumnSkip()
{
    SolveColumnPuzzle();
}

void TScreen_18::UpdateScene()
{
    const float now = GameNow();
    float dt = now - m_fLastUpdateTime;
    // Stored in every state, before the early return, so the first step after the puzzle starts
    // measures one frame and not the whole time since the scene was made.
    m_fLastUpdateTime = now;
    // Limits a single step to a tenth of a second, so that a long pause, such as time spent in
    // another scene, does not reach the springs as one huge step.
    if (dt > 0.1f)
        dt = 0.1f;
    if (m_iCurState != 1)
        return;
    for (int k = 0; k < kPieces; ++k) {
        UpdateSpring(m_aLeftPieces[size_t(k)], dt);
        UpdateSpring(m_aRightPieces[size_t(k)], dt);
    }
    // Solving sets state 2, so the next frame returns early and the wall opens once.
    if (AreColumnsAligned())
        SolveColumnPuzzle();
    // The view is refreshed each frame here because the pieces move between clicks. It is also how
    // zoom 1's spot disappears after StartColumnPuzzle, which sets the state without a refresh of
    // its own.
    UpdateParticles();
}

// ---- the view ----

void TScreen_18::UpdateSceneParticles()
{
    SetWidgetVisible("Particle_zoom_1", false);
    SetWidgetVisible("Particle_zoom_2", false);
    // Gone for good once the mould is taken, and gone for a while during the column puzzle.
    SetWidgetVisible("Target_zoom_1", !(m_bRuneMouldTaken || m_iCurState == 1));
    if (m_bEmeraldUsed)
        for (int n = 1; n <= kGems; ++n) {
            // Each gem is a pair of widgets, plain and glowing. One gets kTextColour and the other
            // "0", so the two swap when the gem changes.
            const bool lit = m_bZ1Pressed[n - 1];
            SetWidgetProperty(GemName(n) + "_glow", "Color", lit ? kTextColour : "0");
            SetWidgetProperty(GemName(n), "Color", lit ? "0" : kTextColour);
        }
    SetWidgetVisible("zoom1", m_bSSZ1Used);
    // The latest stage is tested first because earlier flags stay set: after the key is turned,
    // all three conditions hold. Before the emerald is placed, none holds and the frame is left as
    // it is.
    if (m_bXKeyClicked)
        SetWidgetProperty("zoom1", "TileAnimFrameIndex", "3");
    else if (AreAllEmeraldsLit())
        SetWidgetProperty("zoom1", "TileAnimFrameIndex", "2");
    else if (m_bEmeraldUsed)
        SetWidgetProperty("zoom1", "TileAnimFrameIndex", "1");
    SetWidgetVisible("liquid_nitrogen", !m_bLiquidNitrogenTaken);
    for (int k = 0; k < kPieces; ++k)
        for (int side = 0; side < 2; ++side) {
            const hxSpring& s = (side == 0 ? m_aLeftPieces : m_aRightPieces)[size_t(k)];
            // A third of a turn is 20 frames, so a place in [0, 3) maps to frames 0 up to just
            // under 60, and the completed knight at place 1 stands on frame 20.
            if (hxWidget* w = ui::Find(kPieceNames[side][k]))
                w->SetPropertyFloatByName("TileAnimFrameIndex", PiecePlace(s.position) * 20.0f, 0);
        }
    // From state 2 of scene 18P1 the stone's widgets replace the mosaics, so exactly one of the
    // two groups shows.
    const bool stoneFree = MosaicState() >= 2;
    for (const char* w : {"philosophers'_stone", "column_ani", "column_sh"})
        SetWidgetVisible(w, stoneFree);
    if (MosaicsUsed())
        SetWidgetProperty("mosaics", "TileAnimFrameIndex", "2");
    else if (m_iVaseClickCnt >= 2)
        SetWidgetProperty("mosaics", "TileAnimFrameIndex", "1");
    SetWidgetVisible("mosaics", !stoneFree);
    if (m_bSSZ1Used) {
        SetWidgetVisible("z1_Particle_SS", false);
        SetWidgetVisible("z1_Particle_SS_loc", false);
    }
    HideItemsNotLaidOut(*this, {{"z1_rune_mould", "z1_Particle_use_molten_wax"}, {"z2_liquid_nitrogen", ""}});
}

// ---- hot spots ----

void TScreen_18::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    // The name is copied, so it can still be used after the spot it came from is removed.
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::pair<const char*, int> kExits[] = {
        {"Target_Back", STATE_SCREEN_15},
        {"Target_Screen_19", STATE_SCREEN_19},
        {"Target_Screen_18_p1", STATE_SCREEN_18P1},
    };
    for (const auto& [exit, state] : kExits)
        if (name == exit) {
            // An exit works with an empty hand only. With an item carried the click is used up
            // here and goes no further down the chain.
            if (carried.empty())
                LeaveFor(state);
            return;
        }
    if (name == "Target_zoom_1") {
        ShowZoom(1, true, true);
    } else if (name == "Target_zoom_2") {
        ShowZoom(2, true, true);
    } else if (name == "z2_Target_CLICK") {
        m_bZ2TargetClicked = true;
        Say(Line("How extremely cold this nitrogen is - it may shatter anything, even metal."));
        PlaySavedAnimation("z2_CLICK");
        // The first click trades this spot for two others: one that repeats the remark and one
        // that takes the tongs.
        RemoveTargetObject(name);
        AddTargetObject("z2_Target_info", kCursorArrow);
        AddTargetObject("z2_Target_use_tongs", kCursorUse);
        PlaySound("SE_s18z2_click");
        UpdateParticles();
    } else if (name == "z2_Target_info") {
        Say(Line("Liquid nitrogen is extremely cold - it may shatter anything, even metal."));
    } else if (name == "z2_Target_use_tongs") {
        if (carried.empty()) {
            Say(Line("I need to use tongs here..."));
        } else if (carried == kTongs18) {
            m_bTongsUsed = true;
            PlaySavedAnimation("z2_use_tongs");
            PlaySound("SE_s18z2_insert20");
            ReleaseAfterUse(kTongsUses);
            RemoveTargetObject(name);
            UpdateParticles();
        }
    } else if (name == "z1_Target_SS") {
        if (ClickSecondSight() == TLensClick::Lens) {
            m_bSSZ1Used = true;
            LetGoOfCarriedItem();
            PlaySound("SE_use_ss_2nd");
            SelectMusicTrack(9);
            PlaySavedAnimation("z1_use_SS");
            UpdateParticles();
        }
    } else if (name == "z1_Target_use_emerald") {
        if (carried.empty()) {
            Say(Line("Hmm seems like one of the gems is missing..."));
        } else if (UseOpening(*this,
                              {"z1_Target_use_emerald", kEmerald, "SE_s18z1_insert25", "use_emerald",
                               &m_bEmeraldUsed},
                              name, nullptr)) {
            // Runs only when the emerald was really used, so a wrong item does not start the ring.
            StartEmeraldPuzzle();
        }
    } else if (name.find("z1_s") != std::string::npos) {
        // The match is loose on purpose of the branch order: longer or unreadable names come out
        // of NumberAfter as 0 and ClickGem drops them.
        ClickGem(NumberAfter(name, 4, kGems));
    } else if (name == "z1_Target_use_X_key") {
        // One spot serves two steps. The key is used on it first, and after that a click with an
        // empty hand turns the key, removes the spot and opens the one for the wax.
        if (carried.empty() && !m_bXKeyUsed) {
            Say(Line("What an intricate X-shaped keyhole."));
        } else if (carried.empty()) {
            m_bXKeyClicked = true;
            PlaySavedAnimation("X_key_click");
            AddTargetObject("z1_Target_use_molten_wax", kCursorUse);
            Say(Line(kClearPrintLine));
            RemoveTargetObject(name);
            PlaySound("SE_s18z1_key");
            UpdateParticles();
        } else {
            // The spot stays for the turn of the key.
            UseOpening(*this,
                       {"z1_Target_use_X_key", kXKey, "SE_s18z1_insert25", "use_X_key", &m_bXKeyUsed, "", "", false},
                       name, nullptr);
        }
    } else if (name == "z1_Target_use_molten_wax") {
        if (carried.empty()) {
            Say(m_bMoltenWaxUsed ? Line("Ouch! Too hot and liquid. I'd better cool it first with cold water.")
                                 : Line(kPrintLine));
        } else if (carried == kWax18) {
            Say(Line(kPrintLine));
            KeepCarriedItem(); // the line is the answer; the wax stays carried
        } else if (carried == kMoltenWax && !m_bWaterBucketUsed) {
            // The trailing false keeps the spot in place, because the water bucket is used on the
            // same one.
            UseOpening(*this,
                       {"z1_Target_use_molten_wax", kMoltenWax, "SE_s18z1_wax", "use_molten_wax", &m_bMoltenWaxUsed, "",
                        "", false},
                       name, nullptr);
        } else if (UseOpening(*this,
                              {"z1_Target_use_molten_wax", kWaterBucket18, "SE_s18z1_water", "use_water_bucket",
                               &m_bWaterBucketUsed},
                              name, nullptr)) {
            // The mould becomes an item when the water has been used, and zoom 1's work is over
            // when it is picked up.
            AddPickableObject("z1_rune_mould", "inventory_rune_mould", LocGetInventory("Rune Mould"),
                              "z1_Particle_use_molten_wax", true, false);
            UpdateParticles();
        }
    } else if (name == "Target_lodge_info") {
        Say(Line("What a strange sign, It must be a lodge of some kind of secret society or something like that."));
    } else if (name == "Target_use_column_shard") {
        if (carried.empty()) {
            Say(Line("A shard of the column is missing, without it it could not rotate as intended."));
            PlaySceneAnimation("click_column.xml", nullptr, false);
        } else if (UseOpening(*this,
                              {"Target_use_column_shard", kColumnShard, "SE_s18_use_shard", "use_column_shard",
                               &m_bColumnShardUsed},
                              name, nullptr)) {
            RemoveTargetObject("Target_lodge_info");
            UpdateParticles();
            StartColumnPuzzle();
        }
    } else if (name.find("Colonna_ritsar_L") != std::string::npos) {
        ClickPiece(true, NumberAfter(name, 16, kPieces));
    } else if (name.find("Colonna_ritsar_R") != std::string::npos) {
        ClickPiece(false, NumberAfter(name, 16, kPieces));
    } else if (name == "Target_SS") {
        if (ClickSecondSight() == TLensClick::Lens) {
            m_bSSUsed = true;
            // The HUD has to come back on both paths: the functor shows it when the animation
            // ends, and if Play returns false it is shown at once. A new early exit in between
            // would leave it hidden.
            HideHud();
            LetGoOfCarriedItem();
            PlaySound("SE_use_ss_2nd");
            // The HUD comes back at the animation's end (not re-armed by a restore).
            if (!GameAnim::Play(kUseSS, MakeFunctor([](hxCallbackArgs*) { TChapterScene::ShowHud(); }), false))
                ShowHud();
            UpdateParticles();
            AddTargetObject("Target_gold_info", kCursorUse);
            AddTargetObject("Target_click_vase", kCursorUse);
            AddTargetObject("Target_zoom_2", kCursorZoom);
        }
    } else if (name == "Target_gold_info") {
        Say(Line("It seems like the philosophical stone is not a rumor and Morvayne really can turn anything to gold. Maybe, I could find it somewhere in this room - it is very important for Morvayne."));
    } else if (name == "Target_click_vase") {
        // The first click finds the lever and moves the count to 1. The second opens the hideout,
        // replaces this spot with the exit to scene 18P1 and moves the count to 2, where it stays
        // because the spot is gone.
        if (m_iVaseClickCnt == 0) {
            PlaySavedAnimation("click_vase");
            Say(Line("A-ha! A lever - it should have been made for opening a hiding place."));
            m_iVaseClickCnt = 1;
            PlaySound("SE_s18_vase");
        } else {
            PlaySavedAnimation("open_mosaics_mg");
            AddTargetObject("Target_Screen_18_p1", kCursorZoom);
            RemoveTargetObject(name);
            m_iVaseClickCnt = 2;
            PlaySound("SE_s18_mosaicmg");
        }
    }
}

void TScreen_18::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    if (object.widgetName == "z2_liquid_nitrogen") {
        m_bLiquidNitrogenTaken = true;
        UpdateParticles();
    } else if (object.widgetName == "z1_rune_mould") {
        // The flag is set before the view update, which reads it to keep zoom 1's spot hidden.
        m_bRuneMouldTaken = true;
        RemoveTargetObject("Target_zoom_1");
        CloseZoomWithTail(1);
        UpdateParticles();
    }
    TLodgeLocation::OnPickableObjectPicked(widget, object);
}

void TScreen_18::OnTongsUsed()
{
    AddPickableObject("z2_liquid_nitrogen", "inventory_liquid_nitrogen", LocGetInventory("Liquid Nitrogen"), "", true,
                      false);
    // Picked at once, so the nitrogen needs no click of its own. m_bLiquidNitrogenTaken is set in
    // OnPickableObjectPicked.
    PickObject("z2_liquid_nitrogen");
}

// ---- hints and pending work ----

bool TScreen_18::Zoom1HasWork() const
{
    const bool allLit = AreAllEmeraldsLit();
    // Each clause pairs a finished step with the next open one. Steps that need an item count only
    // while the player holds it; lighting the gems, turning the key and taking the mould need
    // none. The second sight is not covered, so callers test m_bSSZ1Used themselves.
    return (m_bSSZ1Used && !m_bEmeraldUsed && HasItem(kEmerald)) || (m_bEmeraldUsed && !allLit) ||
           (allLit && !m_bXKeyUsed && HasItem(kXKey)) || (m_bXKeyUsed && !m_bXKeyClicked) ||
           (m_bXKeyClicked && !m_bMoltenWaxUsed && HasItem(kMoltenWax)) ||
           (m_bMoltenWaxUsed && !m_bWaterBucketUsed && HasItem(kWaterBucket18)) ||
           (m_bWaterBucketUsed && !m_bRuneMouldTaken);
}

bool TScreen_18::Zoom2HasWork() const
{
    return (m_iCurState == 2 && !m_bZ2TargetClicked) || (m_bZ2TargetClicked && !m_bTongsUsed && HasItem(kTongs18));
}

bool TScreen_18::HallHasWork() const
{
    // The running column puzzle counts as work without any item, since it needs nothing but
    // clicks.
    return (!m_bColumnShardUsed && HasItem(kColumnShard)) || m_iCurState == 1 || (m_iCurState == 2 && !m_bSSUsed) ||
           (m_bSSUsed && m_iVaseClickCnt < 2);
}

bool TScreen_18::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        const bool allLit = AreAllEmeraldsLit();
        if (!m_bSSZ1Used) {
            HintToWidget("GAMEMENU_L_SS_button");
            if (THintInterface* hints = Hints())
                hints->SecondHintToWidgetName("z1_Target_SS");
            return true;
        }
        if (!m_bEmeraldUsed && HasItem(kEmerald))
            return HintToWidget("z1_Target_use_emerald");
        // Points at the first dark gem, not at a worked-out solution. The loop always returns,
        // because allLit is false here and so at least one gem is dark.
        if (m_bEmeraldUsed && !allLit) {
            Say(Line("I need to force all emerald to light..."));
            for (int n = 1; n <= kGems; ++n)
                if (!m_bZ1Pressed[n - 1])
                    return HintToWidget(GemName(n));
        }
        if ((allLit && !m_bXKeyUsed && HasItem(kXKey)) || (m_bXKeyUsed && !m_bXKeyClicked))
            return HintToWidget("z1_Target_use_X_key");
        if ((m_bXKeyClicked && !m_bMoltenWaxUsed && HasItem(kMoltenWax)) ||
            (m_bMoltenWaxUsed && !m_bWaterBucketUsed && HasItem(kWaterBucket18)))
            return HintToWidget("z1_Target_use_molten_wax");
        if (m_bWaterBucketUsed && !m_bRuneMouldTaken)
            return true;
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (!m_bZ2TargetClicked)
            return HintToWidget("z2_Target_CLICK");
        if (!m_bTongsUsed && HasItem(kTongs18))
            return HintToWidget("z2_Target_use_tongs");
        return HintToZoomClose();
    }
    if (!m_bColumnShardUsed && HasItem(kColumnShard))
        return HintToWidget("Target_use_column_shard");
    if (m_iCurState == 2 && !m_bSSUsed)
        return HintSecondSight("Target_SS", false);
    if (m_bSSUsed && m_iVaseClickCnt < 2)
        return HintToWidget("Target_click_vase");
    // Left out during the column puzzle, when zoom 1's spot is hidden.
    if (m_iCurState != 1 && !m_bSSZ1Used)
        return HintToWidget("Target_zoom_1");
    if (Zoom1HasWork())
        HintToWidget("Target_zoom_1");
    else if (Zoom2HasWork())
        HintToWidget("Target_zoom_2");
    else if (HasPendingBehind(STATE_SCREEN_19))
        HintToWidget("Target_Screen_19");
    else if (m_iVaseClickCnt == 2 && HasPendingBehind(STATE_SCREEN_18P1))
        HintToWidget("Target_Screen_18_p1");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_18::HasPendingActions(std::vector<int>& visited)
{
    // Scenes ask their neighbours in turn, and those can lead back here. The visited list ends
    // such a circle: a scene already asked answers false.
    if (!Visit(visited))
        return false;
    if (HallHasWork() || !m_bSSZ1Used || Zoom1HasWork() || Zoom2HasWork())
        return true;
    THiddenObjectGame* upstairs = SceneObject(STATE_SCREEN_19);
    if (upstairs && upstairs->HasPendingActions(visited))
        return true;
    THiddenObjectGame* mosaic = SceneObject(STATE_SCREEN_18P1);
    // Scene 18P1 counts only after the second vase click, since its exit does not exist before
    // that.
    if (m_iVaseClickCnt == 2 && mosaic && mosaic->HasPendingActions(visited))
        return true;
    THiddenObjectGame* street = SceneObject(STATE_SCREEN_15);
    return street && street->HasPendingActions(visited);
}

void TScreen_18::CollectScreens(std::vector<int>& visited)
{
    if (!Visit(visited))
        return;
    for (int state : {STATE_SCREEN_15, STATE_SCREEN_19})
        if (THiddenObjectGame* scene = SceneObject(state))
            scene->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_18()
{
    return new TScreen_18();
}
