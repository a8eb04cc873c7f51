// TScreen_43: the toy shop. The story's steps come in any order the items arrive in; the finale
// of the trio waits for the end of the last instrument's animation, and the portal opens on the
// third picture piece, whichever it is.
#include "scenes/bonus/Screen_43.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"
#include "scenes/bonus/Screen_43P1.h"
#include "studio/hxWidget.h"

#include <cstdlib>

namespace {

// Runs the toy shop as a set of saved flags that click handlers, pickups and animation ends switch
// on. OnTargetObjectClick offers a click to the exits, the zoom opener and the trio's figures
// before it looks at the room's own spots. New spots and pickables appear as earlier steps finish,
// some at once and some from an animation's end callback. UpdateSceneParticles, MakeHint and
// HasPendingActions keep no progress of their own but work it out from the flags and the items
// held, so a new step usually has to be added to all three.
const TSceneInfo kInfo43 = {.number = "43",
                          .stateId = STATE_SCREEN_43,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_43\\",
                          .outerElement = "Screen_43State",
                          .innerElement = "Screen_43State",
                          .sceneKey = 143,
                          .musicTrack = 1,
                          .ambientTrack = 11,
                          .flyOutX = 430,
                          .mapWalk = TMapWalk::SceneOnly,
                          .developerLens = true};

constexpr const char* kFiredPipe = "inventory_CE_fired_pipe";
constexpr const char* kViolin = "inventory_CE_violin";
constexpr const char* kMaracas43 = "inventory_CE_maracas";
constexpr const char* kTrumpet = "inventory_CE_trumpet";
constexpr const char* kDollHead = "inventory_CE_doll_head";
// The whole path, because IsAnimationPlaying is asked with it; PlaySavedAnimation takes the bare
// name "loop_light".
constexpr const char* kLoopLight = "screen\\screen_43\\loop_light.xml";

std::string PieceItem(int k)
{
    // Pieces count from 1: PieceItem(2) gives "inventory_CE_picture_piece2", the same item name
    // that the bead game 43P1 hands out.
    return "inventory_CE_picture_piece" + std::to_string(k);
}

// One figure of the trio: its spot, the instrument it takes, the animation of the instrument
// given (a saved one), the animation and line of a click with nothing carried.
struct TFigure {
    const char* spot;
    const char* item;
    // A pointer to member lets one static table serve whichever scene object handles the click;
    // ClickFigure applies it through this.
    bool TScreen_43::*flag;
    const char* play;
    const char* idle;
    const char* line;
};

} // namespace

TScreen_43::TScreen_43() : TLocationScene(kInfo43)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bViolinUsed", m_bViolinUsed);
    SaveBool("m_bMaracasUsed", m_bMaracasUsed);
    SaveBool("m_bTrumpetUsed", m_bTrumpetUsed);
    SaveBool("m_bPicturePiece1Taken", m_bPicturePiece1Taken);
    SaveBool("m_bPicturePiece3Taken", m_bPicturePiece3Taken);
    SaveBool("m_bPipeTaken", m_bPipeTaken);
    SaveBool("m_bFirePipeUsed", m_bFirePipeUsed);
    SaveBool("m_bSSUsed", m_bSSUsed);
    SaveBool("m_bTrainClicked", m_bTrainClicked);
    SaveBool("m_bDollHeadUsed", m_bDollHeadUsed);
    SaveBool("m_bDollHeadTaken", m_bDollHeadTaken);
    SaveBool("m_bPicturePiece1Used", m_bPicturePiece1Used);
    SaveBool("m_bPicturePiece2Used", m_bPicturePiece2Used);
    SaveBool("m_bPicturePiece3Used", m_bPicturePiece3Used);
    // One callback serves the three instruments, since it is not known which of their animations
    // will end last.
    auto instrumentEnd = [this] { OnZ1InstrumentEnd(); };
    SaveAnimation("zoom_1\\z1_ani_violin.xml", instrumentEnd);
    SaveAnimation("zoom_1\\z1_ani_maraca.xml", instrumentEnd);
    SaveAnimation("zoom_1\\z1_ani_pipe.xml", instrumentEnd);
    SaveAnimation("zoom_1\\z1_ani_fin.xml", nullptr);
    SaveAnimation("use_fired_pipe.xml", [this] { OnUseFiredPipeEnd(); });
    for (const char* file : {"use_SS.xml", "click_train.xml", "use_doll_head.xml", "use_picture_piece1.xml",
                             "use_picture_piece2.xml", "use_picture_piece3.xml", "activate_portal.xml",
                             "loop_light.xml"})
        SaveAnimation(file, nullptr);
    DefineZoom(1, m_bZoom1, 480, 340);
    DealsIn(kViolin, "Violin");
    DealsIn(kMaracas43, "Maracas");
    DealsIn(kTrumpet, "Trumpet");
    DealsIn(kFiredPipe, "Fired Pipe");
    for (int k = 1; k <= 3; ++k)
        DealsIn(PieceItem(k), "Picture Piece");
}

// ---- entering ----

void TScreen_43::RegisterObjects()
{
    // Only the spots that work from the start. The picture, Target_SS and the bead game are added
    // by OnUseFiredPipeEnd, the train and the doll after the lens is used, and Target_Screen_50
    // with the last picture piece.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},           {"Target_zoom_1", kCursorZoom},   {"Target_use_fired_pipe", kCursorUse},
        {"z1_Target_violin", kCursorUse},       {"z1_Target_maraca", kCursorUse}, {"z1_Target_pipe", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    AddPickableObject("pipe", kFiredPipe, LocGetInventory("Fired Pipe"), "Particle_pipe", true, false);
}

// While use_fired_pipe is still running the light loop is left alone, because OnUseFiredPipeEnd
// starts it; starting it here too would show the light before the lantern is lit.
void TScreen_43::RestoreScene()
{
    for (const char* loop : {"loop_SS.xml", "loop_smoke.xml"})
        PlaySceneAnimation(loop, nullptr, true);
    // The light loops from the end of the lighting on; a save without its run state still shows it.
    if (m_bFirePipeUsed && !IsAnimationPlaying(kLoopLight) && !IsAnimationPlaying(SceneFile("use_fired_pipe.xml")))
        PlaySavedAnimation("loop_light", true);
}

// ---- the view ----

void TScreen_43::UpdateSceneParticles()
{
    const bool lit = m_bFirePipeUsed;
    const bool solved = PuzzleSolved(STATE_SCREEN_43P1);
    ShowActionSparkle("Particle_Screen_43_p1", lit && !solved);
    ShowActionSparkle("Particle_use_fired_pipe", !lit);
    ShowActionSparkle("Particle_use_picture_piece1", lit && !m_bPicturePiece1Used);
    ShowActionSparkle("Particle_use_picture_piece2", lit && !m_bPicturePiece2Used);
    ShowActionSparkle("Particle_use_picture_piece3", lit && !m_bPicturePiece3Used);
    ShowActionSparkle("Particle_zoom_1", lit && !m_bPicturePiece1Taken);
    // The pickables' own sparkles are the pickable refresh's once their items lie there.
    if (Difficulty() != 1 || !m_bTrainClicked)
        SetWidgetVisible("Particle_u_head", false);
    // Like the check before it, this one can only hide. On difficulty 1, once the doll has its
    // head, the widget stays as the pickable refresh left it.
    if (Difficulty() != 1 || !m_bDollHeadUsed)
        SetWidgetVisible("Particle_picture_piece3", false);
    SetWidgetVisible("p_pipe_smoke", !m_bPipeTaken);
    SetWidgetVisible("Target_Screen_43_p1", !solved);
    // This spot and Target_use_picture take opposite values of one test, so the picture stops
    // being a place to put pieces just when it becomes a way out.
    SetWidgetVisible("Target_Screen_50", AllPiecesUsed());
    SetWidgetVisible("Target_use_picture", !AllPiecesUsed());
    // From here on the figures' looks follow the flags alone, not the animations, so a repeated
    // update gives the same picture.
    SetWidgetVisible("no_hat", m_bViolinUsed);
    SetWidgetVisible("1_violin", m_bViolinUsed);
    SetWidgetVisible("take_picture_piece1", m_bViolinUsed && !m_bPicturePiece1Taken);
    SetWidgetVisible("1_maracas", m_bMaracasUsed);
    SetWidgetVisible("1_trumpet", m_bTrumpetUsed);
}

// ---- hot spots ----

bool TScreen_43::ClickFigure(const std::string& name, const std::string& carried)
{
    // The spot called z1_Target_pipe takes the trumpet. The fired pipe belongs to
    // Target_use_fired_pipe in the room and has nothing to do with this table.
    static const TFigure kFigures[] = {
        {"z1_Target_violin", kViolin, &TScreen_43::m_bViolinUsed, "z1_ani_violin", "zoom_1\\z1_ani_figure_01.xml",
         "Mariachi violinist, how wonderful he plays."},
        {"z1_Target_maraca", kMaracas43, &TScreen_43::m_bMaracasUsed, "z1_ani_maraca", "zoom_1\\z1_ani_figure_02.xml",
         "With maracases this toy could be the true one of mariachi trio."},
        {"z1_Target_pipe", kTrumpet, &TScreen_43::m_bTrumpetUsed, "z1_ani_pipe", "zoom_1\\z1_ani_figure_03.xml",
         "What an interesting toy, mechanical mariachi trumpeter, but where is his trumpet?"},
    };
    for (const TFigure& f : kFigures) {
        if (name != f.spot)
            continue;
        if (carried.empty()) {
            Say(Line(f.line));
            PlaySceneAnimation(f.idle, nullptr, false);
        } else if (carried == f.item) {
            // The flag goes up when the instrument is given, not when its animation ends, so
            // AllInstrumentsGiven can be true while figures are still playing. The finale
            // therefore hangs on the end callback and not on this line.
            this->*f.flag = true;
            PlaySavedAnimation(f.play);
            ConsumeCarriedItem(f.item);
            RemoveTargetObject(f.spot);
            UpdateParticles();
        } else if (carried == kViolin || carried == kMaracas43 || carried == kTrumpet) {
            // Reached only with one of the other two instruments. Any other item gets no answer,
            // yet the click still counts as handled.
            Say(Line("I think this mariachi plays on another instrument."));
        }
        return true;
    }
    return false;
}

void TScreen_43::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_48, "", false, true},
        {"Target_Screen_43_p1", STATE_SCREEN_43P1, "", true, true},
        {"Target_Screen_50", STATE_SCREEN_50, "", true, true},
    };
    // The order matters through short-circuiting: the first of the three that takes the click ends
    // it, and the rest are not asked.
    if (ClickExits(kExits, name) || ClickZoomOpener(name) || ClickFigure(name, carried))
        return;
    if (name == "Target_use_fired_pipe") {
        if (carried.empty()) {
            Say(Line("Too dark here. But I may illuminate the room if I'll find something to fire up a "
                               "lantern."));
        } else if (carried == kFiredPipe) {
            PlaySound("SE_s43_use_fired_pipe");
            // From this moment the scene counts as lit for sparkles and hints, though the spots
            // that need light are added only when the animation ends.
            m_bFirePipeUsed = true;
            Say(Line("That's much better."));
            PlaySavedAnimation("use_fired_pipe");
            ConsumeCarriedItem(kFiredPipe);
            RemoveTargetObject(name);
            UpdateParticles();
        }
    } else if (name == "Target_SS") {
        // Any result other than Lens leaves the flags and spots of this scene as they are.
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        m_bSSUsed = true;
        LetGoOfCarriedItem();
        PlaySound("SE_use_ss_2nd");
        PlaySavedAnimation("use_SS");
        UpdateParticles();
        RemoveTargetObject(name);
        // The train and the doll get their spots only here, so neither can be clicked before the
        // lens has been used.
        AddTargetObject("Target_click_train", kCursorUse);
        AddTargetObject("Target_use_doll_head", kCursorUse);
    } else if (name == "Target_click_train") {
        // This spot is not removed, so each further click plays the sound and the animation again;
        // setting the flag a second time changes nothing.
        PlaySound("SE_s43_click_train");
        m_bTrainClicked = true;
        PlaySavedAnimation("click_train");
        // Registered once: the list keeps a taken head, so a later click brings no second one.
        AddPickableObject("u_doll_head", kDollHead, LocGetInventory("Doll Head"), "Particle_u_head", true, false);
        UpdateParticles();
    } else if (name == "Target_use_doll_head") {
        if (carried.empty()) {
            Say(Line("This doll is holding apiece of painting, but somebody torn out it's head."));
            PlaySceneAnimation("click_doll.xml", nullptr, false);
        } else if (carried == kDollHead) {
            PlaySound("SE_s43_use_doll_head");
            m_bDollHeadUsed = true;
            PlaySavedAnimation("use_doll_head");
            ConsumeCarriedItem(kDollHead);
            RemoveTargetObject(name);
            // The third piece becomes a pickable only once the doll has its head, and using it
            // waits for the pickup like any other item.
            AddPickableObject("take_picture_piece3", PieceItem(3), LocGetInventory("Picture Piece"),
                              "Particle_picture_piece3", true, false);
            UpdateParticles();
        }
    } else if (name == "Target_use_picture") {
        if (carried.empty()) {
            // The low bit of rand chooses between two lines: an odd number gives the first, an
            // even one the second.
            Say((std::rand() & 1) ? Line("A picture is torn. I am pretty sure that I could renew "
                                                   "Katherine's portal if I'll put back all torn out pieces.")
                                  : Line("Some pieces are missing in picture - Katherine's portal won't "
                                                   "activate without them."));
            return;
        }
        // The variable carried is a local copy, so consuming the item inside the loop does not
        // disturb the comparison. At most one k matches, and an item that is no picture piece
        // matches none.
        for (int k = 1; k <= 3; ++k)
            if (carried == PieceItem(k))
                UsePicturePiece(k);
    }
}

void TScreen_43::UsePicturePiece(int k)
{
    // Maps k to its member through k - 1, so k has to be 1, 2 or 3; another value would index
    // outside the array. The caller's loop keeps to that range.
    bool* used[] = {&m_bPicturePiece1Used, &m_bPicturePiece2Used, &m_bPicturePiece3Used};
    *used[k - 1] = true;
    PlaySavedAnimation("use_picture_piece" + std::to_string(k));
    ConsumeCarriedItem(PieceItem(k));
    // Tested after the flag above is set, so the piece that completes the picture triggers it
    // whichever it is. With 1 and 3 in place, using piece 2 makes the test true, opens the way to
    // scene 50 and removes the picture's spot.
    if (AllPiecesUsed()) {
        PlaySavedAnimation("activate_portal");
        AddTargetObject("Target_Screen_50", kCursorForward);
        RemoveTargetObject("Target_use_picture");
    }
    UpdateParticles();
}

// ---- animation ends ----

void TScreen_43::OnZ1InstrumentEnd()
{
    // Each instrument's end asks; the finale comes once, at the end that finds all three given.
    if (!AllInstrumentsGiven() || m_bPicturePiece1Taken || HasPickable(*this, "z1_picture_piece1"))
        return;
    // If the violin's end finds all three given, it gets this far and the pickable is laid out
    // below. When the maracas' animation ends a moment later, HasPickable sees that piece and the
    // guard returns; after the pickup m_bPicturePiece1Taken does the same job.
    PlaySound("SE_s43z1_ani_fin");
    PlaySavedAnimation("z1_ani_fin");
    AddPickableObject("z1_picture_piece1", PieceItem(1), LocGetInventory("Picture Piece"), "z1_Particle_n", true,
                      false);
    UpdateParticles();
}

// The second half of lighting the lantern. The click has already set the flag and consumed the
// pipe; the spots that need light wait until now, so they cannot be used while the lantern is
// still being lit.
void TScreen_43::OnUseFiredPipeEnd()
{
    PlaySavedAnimation("loop_light", true);
    AddTargetObject("Target_use_picture", kCursorUse);
    AddTargetObject("Target_SS", kCursorUse);
    AddTargetObject("Target_Screen_43_p1", kCursorZoom);
    UpdateParticles();
}

void TScreen_43::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    // A reference into the object, so it is used before the object is handed to the base at the
    // end.
    const std::string& name = object.widgetName;
    if (name == "z1_picture_piece1") {
        // The first piece is the last thing zoom 1 has to give, so its opener is removed and the
        // zoom closed along with the pickup.
        RemoveTargetObject("Target_zoom_1");
        CloseZoomWithTail(1);
        m_bPicturePiece1Taken = true;
    } else if (name == "pipe") {
        m_bPipeTaken = true;
    } else if (name == "u_doll_head") {
        m_bDollHeadTaken = true;
    } else if (name == "take_picture_piece3") {
        m_bPicturePiece3Taken = true;
    }
    UpdateParticles();
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

int TScreen_43::PieceToUse() const
{
    const bool used[] = {m_bPicturePiece1Used, m_bPicturePiece2Used, m_bPicturePiece3Used};
    // The lowest number wins: with pieces 2 and 3 in the bar and neither used, the answer is 2.
    for (int k = 1; k <= 3; ++k)
        if (!used[k - 1] && HasItem(PieceItem(k)))
            return k;
    return 0;
}

// The result is the name of the figure's spot, not of the item, so MakeHint can pass it straight
// to HintToWidget. A trumpet in the bar, for example, gives "z1_Target_pipe".
std::string TScreen_43::InstrumentToGive() const
{
    if (!m_bViolinUsed && HasItem(kViolin))
        return "z1_Target_violin";
    if (!m_bTrumpetUsed && HasItem(kTrumpet))
        return "z1_Target_pipe";
    if (!m_bMaracasUsed && HasItem(kMaracas43))
        return "z1_Target_maraca";
    return {};
}

bool TScreen_43::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    const bool lit = m_bFirePipeUsed;
    // With the zoom open each path returns from this block, so no hint points at a spot in the
    // room behind it.
    if (m_bZoom1) {
        if (const std::string spot = InstrumentToGive(); !spot.empty())
            return HintToWidget(spot);
        // The three have their instruments but the piece is not taken yet. There is no spot to
        // point at, so the hint only reports that something is still going on.
        if (AllInstrumentsGiven() && !m_bPicturePiece1Taken)
            return true;
        return HintToZoomClose();
    }
    // The tests from here on follow the order of the story, and the first that holds decides. The
    // pipe is a pickable, which HintAtPickableObject has already tried, so nothing is pointed at.
    if (!m_bPipeTaken)
        return true;
    if (!lit && HasItem(kFiredPipe))
        return HintToWidget("Target_use_fired_pipe");
    if (lit && PieceToUse() != 0)
        return HintToWidget("Target_use_picture");
    if (lit && !m_bSSUsed) {
        HintSecondSight("Target_SS", true);
        return true;
    }
    if (m_bSSUsed && !m_bTrainClicked)
        return HintToWidget("Target_click_train");
    if (m_bTrainClicked && !m_bDollHeadTaken)
        return HintToWidget("u_doll_head");
    if (m_bDollHeadTaken && !m_bDollHeadUsed && HasItem(kDollHead))
        return HintToWidget("Target_use_doll_head");
    if (m_bDollHeadUsed && !m_bPicturePiece3Taken)
        return true;
    // Two reasons lead back into the zoom: an instrument in the bar that its figure still lacks,
    // or a trio that has everything while its picture piece has not been taken.
    if ((lit && !InstrumentToGive().empty()) || (AllInstrumentsGiven() && !m_bPicturePiece1Taken))
        HintToWidget("Target_zoom_1");
    else if (lit && HasPendingBehind(STATE_SCREEN_43P1))
        HintToWidget("Target_Screen_43_p1");
    else if (AllPiecesUsed() && HasPendingBehind(STATE_SCREEN_50))
        HintToWidget("Target_Screen_50");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_43::HasPendingActions(std::vector<int>& visited)
{
    // When Visit refuses, this scene adds nothing to the answer. The same list is passed on to the
    // scenes asked below, so one query shares one record of where it has been.
    if (!Visit(visited))
        return false;
    const bool lit = m_bFirePipeUsed;
    // The same steps that MakeHint walks through, folded into one test. Both have to change
    // together, or a hint and the pending state would disagree.
    if (!m_bPipeTaken || (!lit && HasItem(kFiredPipe)) || (lit && PieceToUse() != 0) || (lit && !m_bSSUsed) ||
        (m_bSSUsed && !m_bTrainClicked) || (m_bTrainClicked && !m_bDollHeadTaken) ||
        (m_bDollHeadTaken && !m_bDollHeadUsed && HasItem(kDollHead)) || (m_bDollHeadUsed && !m_bPicturePiece3Taken) ||
        (lit && !InstrumentToGive().empty()) || (AllInstrumentsGiven() && !m_bPicturePiece1Taken))
        return true;
    // The scenes behind are asked only when their way is open: the bead game once the room is lit,
    // scene 50 once the picture is whole. A null scene object counts as having no work.
    if (lit)
        if (THiddenObjectGame* puzzle = SceneObject(STATE_SCREEN_43P1); puzzle && puzzle->HasPendingActions(visited))
            return true;
    if (AllPiecesUsed())
        if (THiddenObjectGame* next = SceneObject(STATE_SCREEN_50); next && next->HasPendingActions(visited))
            return true;
    return false;
}

THiddenObjectGame* NewScreen_43()
{
    return new TScreen_43();
}
