#pragma once
// The extras screen: concept art, wallpapers, the game's music and the bonus-story page,
// with buttons that play the music and copy pictures and music into the documents folder.
#include "app/CheckboxListener.h"
#include "app/SliderListener.h"
#include "game/ui/UiCommon.h"

#include <string>

// The documents folder's "Gravenmoor Velmorath" folder, with a trailing separator. It is
// made by the first copy into it, never for nothing.
std::string GetDocumentsFolder();
// Copies a file of the game data to target (overwriting it, through the atomic writer),
// making target's folder first. False when the source is missing or unreadable or the target
// cannot be written; `why` then says which.
bool CopyDataFileOut(const std::string& source, const std::string& target, std::string* why = nullptr);

class TExtras : public Fw::SliderListener, public Fw::CheckboxListener {
public:
    TExtras();
    virtual ~TExtras() = default;
    TExtras(const TExtras&) = delete;
    TExtras& operator=(const TExtras&) = delete;
    virtual void Show();
    void Update();
    void ShowPage(int page);
    std::string GetPageLayout() const;
    void HideLocks();
    void SaveWallpaper(int n);

    void OnMenu();
    void OnConceptForward();
    void OnConceptBack();
    void OnWallpaperForward();
    void OnWallpaperBack();
    void OnConceptSave();
    void OnMusicPlay(int button);
    void OnMusicSave(int button);

    float m_fOpenTime = 0.0f;
    int m_iPage = 2;
    int m_iConcept = 1;
    int m_iWallpaperPage = 1;
    int m_iLastTrack = 0; // the music track the screen last selected

private:
    void SelectTrack(int track);

    ui::CallbackSet m_callbacks;
};
