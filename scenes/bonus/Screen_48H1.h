#pragma once
// TScreen_48H1: the music store's hidden instruments. One list of 7 of 12 instruments and five
// task entries: four instruments completed by a carried piece on their place, and the sheet of
// five notes, findable once the three loose notes are on it. The reward is the trumpet.
#include "scenes/common/HiddenObjectScene.h"

class TScreen_48H1 : public THiddenObjectScene {
public:
    static constexpr int kNotes = 3;

    TScreen_48H1();
    static const TFindList& List();

    // Saved members, in save order: note n ("u_note_<n>") is on the sheet.
    bool m_bNote1Used = false;
    bool m_bNote2Used = false;
    bool m_bNote3Used = false;

    // The note (1..3) a widget name is; 0 for any other name.
    static int NoteOfWidget(const std::string& name);
    bool NoteUsed(int note) const;
    bool AllNotesUsed() const { return m_bNote1Used && m_bNote2Used && m_bNote3Used; }
    // The object widgets, then the loose notes and the sheet from the flags.
    void RefreshNotes() { UpdateParticles(); }

    const TFindList* FindList(int n) const override { return n == 0 ? &List() : nullptr; }
    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    void OnUsableObjectUsed(TUsableObject& object) override;
    bool MakeHint() override;

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;

private:
    void PutNoteOnSheet(int note);
};
