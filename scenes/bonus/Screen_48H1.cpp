// TScreen_48H1: the hidden instruments. The loose notes are hot spots that hang on the cursor when
// clicked; the sheet takes them in any order.
#include "scenes/bonus/Screen_48H1.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"

#include <iterator>

namespace {

const TSceneInfo kInfo48H1 = {.number = "48H1",
                          .stateId = STATE_SCREEN_48H1,
                          .kind = TSceneKind::HiddenObject,
                          .folder = "screen\\screen_48_h1\\",
                          .outerElement = "Screen_48H1State",
                          .innerElement = "Screen_48H1State",
                          .sceneKey = 1481,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_48};

// The instruments completed by a carried piece.
const TCarriedPiece kPieces48H1[] = {
    {"u_trumpet", "Target_trumpet", "trumpet.xml", "i_trumpet", "This trumpet is missing one of its U shaped tubes."},
    {"u_maracas", "Target_maracas", "maracas.xml", "i_pair_of_maracas",
     "There should be a pair of maracas. Where is the second one?"},
    {"u_tuba", "Target_tuba", "tuba.xml", "i_tuba", "This tuba is missing some buttons."},
    {"u_cymbals", "Target_cymbals", "cymbals.xml", "i_2_cymbals",
     "Cymbals are played in pair, but here is the only one..."},
};

constexpr const char* kSheet = "Target_5_notes";

} // namespace

// The list is built on the first call and then shared. It is static because FindList hands out its
// address, which must stay valid after the call. Seven entries kept from the pool and the five
// locked ones make twelve to find.
const THiddenObjectScene::TFindList& TScreen_48H1::List()
{
    static const TFindList list = {
        .pool = {{"Bagpipe", "i_bagpipe"},
                 {"Bells", "i_bells"},
                 {"Bugle", "i_bugle"},
                 {"Chimes", "i_chimes"},
                 {"Clarinet", "i_clarinet"},
                 {"Drum", "i_drum"},
                 {"Flute", "i_flute"},
                 {"Koto", "i_koto"},
                 {"Reed Pipe", "i_reed_pipe"},
                 {"Saxophone", "i_saxophone"},
                 {"Straight Sax", "i_straight_sax"},
                 {"Triangle", "i_triangle"}},
        .kept = 7,
        .locked = {{"Trumpet", "i_trumpet"},
                   {"Pair of Maracas", "i_pair_of_maracas"},
                   {"Tuba", "i_tuba"},
                   {"2 Cymbals", "i_2_cymbals"},
                   {"5 Notes", "i_5_notes"}},
        .always = {},
        .rewardWidget = "inventory_CE_trumpet",
        .rewardName = "Trumpet",
    };
    return list;
}

TScreen_48H1::TScreen_48H1() : THiddenObjectScene(kInfo48H1)
{
    SaveBool("m_bNote1Used", m_bNote1Used);
    SaveBool("m_bNote2Used", m_bNote2Used);
    SaveBool("m_bNote3Used", m_bNote3Used);
    for (const TCarriedPiece& p : kPieces48H1)
        SaveAnimation(p.animation, nullptr);
    SaveAnimation("note_1.xml", nullptr);
    SaveAnimation("note_2.xml", nullptr);
    SaveAnimation("note_3.xml", nullptr);
    // This animation is saved under a name of its own, "x5_notes", and PutNoteOnSheet must play it
    // by that name.
    SaveAnimation("5_notes.xml", "x5_notes", nullptr);
}

// The whole name must match: "u_note_2" gives 2, while "u_note_4" or the name of an instrument
// piece gives 0.
int TScreen_48H1::NoteOfWidget(const std::string& name)
{
    for (int n = 1; n <= kNotes; ++n)
        if (name == "u_note_" + std::to_string(n))
            return n;
    return 0;
}

// Any number outside 1 to 3 gives false, so false alone does not prove that the number is a valid
// note.
bool TScreen_48H1::NoteUsed(int note) const
{
    return note == 1 ? m_bNote1Used : note == 2 ? m_bNote2Used : note == 3 && m_bNote3Used;
}

void TScreen_48H1::RegisterObjects()
{
    for (const TCarriedPiece& p : kPieces48H1)
        AddUsableObject(p.piece, p.place, true, kCursorHand, false, false);
    // The notes are plain hot spots and not usable objects tied to one place, so their clicks,
    // their use on the sheet and their hints are handled by this class itself.
    for (int n = 1; n <= kNotes; ++n)
        AddTargetObject("u_note_" + std::to_string(n), kCursorHand);
    AddTargetObject(kSheet, kCursorUse);
}

void TScreen_48H1::UpdateSceneParticles()
{
    // Visibility comes from the saved flags alone, so a restored game hides the notes already
    // placed, and the sheet's spot once all three are on it.
    for (int n = 1; n <= kNotes; ++n)
        SetWidgetVisible("u_note_" + std::to_string(n), !NoteUsed(n));
    SetWidgetVisible(kSheet, !AllNotesUsed());
}

void TScreen_48H1::OnSpotClick(hxWidget* widget, const std::string& name)
{
    // A click on an incomplete instrument only speaks its clue; a piece put on it is handled in
    // OnUsableObjectUsed.
    for (const TCarriedPiece& p : kPieces48H1)
        if (name == p.place) {
            Say(Line(p.line));
            return;
        }
    if (name.find("u_note_") != std::string::npos) {
        // The note hangs on the cursor; whatever was carried is dropped.
        if (GameApp* app = App())
            app->GameCursor().AttachWidget(widget, 2, false);
        return;
    }
    if (name != kSheet)
        return;
    const std::string carried = CarriedItem();
    // Anything carried that is not a note gives 0 here, so the click has no effect and the item
    // stays on the cursor.
    if (carried.empty())
        Say(Line("I think there should be 5 notes on this note sheet."));
    else if (const int note = NoteOfWidget(carried))
        PutNoteOnSheet(note);
}

// Expects a note from 1 to 3, which the caller ensures by passing on only a non-zero NoteOfWidget
// result; the number less one is the index into the flags.
void TScreen_48H1::PutNoteOnSheet(int note)
{
    // The cursor is freed before the test for a repeated note, so that a note which adds nothing
    // does not stay hanging on it.
    LetGoOfCarriedItem();
    // A note already on the sheet (a damaged save) adds nothing.
    if (NoteUsed(note))
        return;
    bool* const flags[kNotes] = {&m_bNote1Used, &m_bNote2Used, &m_bNote3Used};
    *flags[note - 1] = true;
    PlaySavedAnimation("note_" + std::to_string(note));
    RefreshNotes();
    // Only the last missing note gets here, whatever the order: with 3 and 1 placed, note 2
    // completes the sheet. The locked entry "i_5_notes" then becomes accessible and loses its
    // dependency, so it can be found like the others.
    if (AllNotesUsed()) {
        PlaySavedAnimation("x5_notes");
        MakeHiddenObjectAccessible("i_5_notes");
        ClearHiddenObjectDependency("i_5_notes");
    }
}

void TScreen_48H1::OnUsableObjectUsed(TUsableObject& object)
{
    // The piece and the place together pick the row of kPieces48H1 whose list entry is freed; the
    // common handling of the base class follows.
    FreeEntryOfPiece(*this, kPieces48H1, std::size(kPieces48H1), object.widgetName, object.onWidgetName);
    THiddenObjectScene::OnUsableObjectUsed(object);
}

bool TScreen_48H1::MakeHint()
{
    if (HintAtHiddenObject() || HintAtUsableObject())
        return true;
    // The hint shows a pair, the first note not yet placed and the sheet it belongs on. With note
    // 1 used it points at "u_note_2" and the sheet; without a hint interface only the note is
    // shown.
    for (int n = 1; n <= kNotes; ++n) {
        if (NoteUsed(n))
            continue;
        HintToWidget("u_note_" + std::to_string(n));
        if (THintInterface* hints = Hints())
            hints->SecondHintToWidgetName(kSheet);
        return true;
    }
    HintNothingToDo();
    return false;
}

THiddenObjectGame* NewScreen_48H1()
{
    return new TScreen_48H1();
}
