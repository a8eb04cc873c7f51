/*
 * Runs the extras screen: four pages, each a layout of its own, with buttons that play music or
 * copy pictures and tracks out of the game data. The current page number decides which layout
 * Show, Update and the closing calls work on, so it changes only between closing one page and
 * loading the next. A save button builds a list of source and target names, SaveExtras copies them
 * one by one through CopyDataFileOut, and the result picks the message shown. Leaving the screen
 * goes back to the menu's music.
 */
#include "game/ui/Extras.h"

#include "platform/AtomicFile.h"

#include "files/GrpFile.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "localisation/LocTable.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/UserFolders.h"
#include "sound/TrackManager.h"
#include "studio/hxGameClock.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace {
constexpr const char* kPainting = "screen\\extras_screen\\loop_painting.xml";

// A file's name in the game data and the name it gets in the documents folder.
struct MusicFile {
    const char* source;
    const char* target;
};
const MusicFile kMusicFiles[6] = {
    {"Extras_music\\paris.mp3", "Gravenmoor - Sunny day in Paris.mp3"},
    {"Extras_music\\train1.mp3", "Gravenmoor - Ostrevan's train.mp3"},
    {"Extras_music\\train2.mp3", "Gravenmoor - Spirit sonata.mp3"},
    {"Extras_music\\train3.mp3", "Gravenmoor - Gravenmoor mystery.mp3"},
    {"Extras_music\\train4.mp3", "Gravenmoor - Evil is coming.mp3"},
    {"Extras_music\\train5.mp3", "Gravenmoor - Master Ostrevan.mp3"},
};
// Runs parallel to kMusicFiles, both indexed by button number less one: button 1 plays track 6 and
// saves paris.mp3. A change of order in one table needs the same change in the other.
const int kMusicTracksExtras[6] = {6, 4, 10, 11, 5, 14};
constexpr int kMenuTrack = 3;
} // namespace

// Ends in a slash, so callers can append a file name directly.
std::string GetDocumentsFolder()
{
    return (platform::DocumentsFolder() / "Gravenmoor Velmorath").string() + "/";
}

// Reads the whole file into memory before the target is touched, so a source that is missing or
// cut short leaves an existing target as it was. The reason for a failure goes to `why`, which may
// be null.
bool CopyDataFileOut(const std::string& source, const std::string& target, std::string* why)
{
    auto fail = [why](std::string reason) {
        if (why)
            *why = std::move(reason);
        return false;
    };
    GrpFile* in = GrpOpen(source);
    if (!in)
        return fail("the game data hold no \"" + source + "\"");
    const int32_t size = GrpGetSize(in);
    // The extra byte keeps the buffer from being empty for a file of size 0. It is never written
    // out: a 1000-byte file gets 1001 bytes of buffer, and the write below goes by the count read.
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 0) + 1);
    const uint32_t got = size > 0 ? GrpRead(buffer.data(), in, static_cast<uint32_t>(size)) : 0;
    // Closed before the result is judged, so that none of the returns below leaves the file open.
    GrpClose(in);
    if (size > 0 && got != static_cast<uint32_t>(size))
        return fail("\"" + source + "\" could not be read whole");
    // The folder is made only for a file to go into it.
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    // The result has to be checked before writing; a folder under another owner gets a message of
    // its own that names the folder.
    const platform::UserFolderResult made = platform::MakeUserFolder(folder);
    if (made.state == platform::UserFolderResult::OtherOwners)
        return fail("the documents folder " + folder.string() + " is not used: " + made.why);
    if (!made.Usable())
        return fail(made.why);
    // Through a temporary file, so that a failed write never leaves half a picture behind.
    if (!platform::WriteFileAtomically(target, std::string_view(buffer.data(), got)))
        return fail("cannot write " + target + ": " + platform::LastWriteError(errno));
    return true;
}

namespace {

// Copies each (source, target name) into the documents folder; true when all of them got
// there. A failure is one log line: the first file that failed and why, and the others by
// name (a folder that takes nothing fails them all alike).
bool SaveExtras(const std::vector<std::pair<std::string, std::string>>& files)
{
    // Doubles as the failure flag: the text put in it starts with the file's name, so it is empty
    // only while nothing has failed.
    std::string first;
    std::vector<std::string> others;
    for (const auto& [source, name] : files) {
        std::string why;
        // A failed file does not stop the loop; the remaining ones are still tried.
        if (CopyDataFileOut(source, GetDocumentsFolder() + name, &why))
            continue;
        if (first.empty())
            first = "\"" + name + "\" was not saved: " + why;
        else
            others.push_back("\"" + name + "\"");
    }
    if (first.empty())
        return true;
    std::string line = "Extras: " + first;
    // Builds one line such as: Extras: "a.jpg" was not saved: reason; nor were "b.jpg", "c.jpg".
    // The reasons for the later files are not kept.
    for (size_t i = 0; i < others.size(); ++i)
        line += (i == 0 ? "; nor were " : ", ") + others[i];
    platform::LogWarning(line + "\n");
    return false;
}

} // namespace

TExtras::TExtras()
{
    m_callbacks.Add("EXTRAS_MENU", [this] { OnMenu(); });
    // HideLocks comes second because it works on the page just loaded. It also runs when the page
    // is already open and ShowPage returns at once.
    m_callbacks.Add("EXTRAS_Button_Bonus_Story", [this] { ShowPage(1), HideLocks(); });
    m_callbacks.Add("EXTRAS_Button_Wallpapers", [this] { ShowPage(2), HideLocks(); });
    m_callbacks.Add("EXTRAS_Button_Music", [this] { ShowPage(3), HideLocks(); });
    m_callbacks.Add("EXTRAS_Button_Concepts", [this] { ShowPage(4), HideLocks(); });
    m_callbacks.Add("EXTRAS_arr_forw", [this] { OnConceptForward(); });
    m_callbacks.Add("EXTRAS_arr_back", [this] { OnConceptBack(); });
    m_callbacks.Add("EXTRAS_warr_forw", [this] { OnWallpaperForward(); });
    m_callbacks.Add("EXTRAS_warr_back", [this] { OnWallpaperBack(); });
    // The number is captured by value, so each button keeps its own n after the loop has moved on.
    for (int n = 1; n <= 8; ++n)
        m_callbacks.Add("EXTRAS_Target_wallpaper_" + std::to_string(n), [this, n] { SaveWallpaper(n); });
    m_callbacks.Add("EXTRAS_concept_save", [this] { OnConceptSave(); });
    for (int n = 1; n <= 6; ++n) {
        m_callbacks.Add("EXTRAS_Music_play" + std::to_string(n), [this, n] { OnMusicPlay(n); });
        m_callbacks.Add("EXTRAS_Music_save" + std::to_string(n), [this, n] { OnMusicSave(n); });
    }
    m_callbacks.Add("EXTRAS_BIG_button_PLAY", [] {});
}

// Derives the layout from m_iPage at each call, so code that closes a page has to do so before the
// number changes. A number outside 1 to 4 gives an empty path.
std::string TExtras::GetPageLayout() const
{
    switch (m_iPage) {
    case 1: return "screen\\extras_screen\\layout.xml";
    case 2: return "screen\\extras_screen\\wallpapers\\layout.xml";
    case 3: return "screen\\extras_screen\\music\\layout.xml";
    case 4: return "screen\\extras_screen\\concepts\\layout.xml";
    default: return std::string();
    }
}

void TExtras::Show()
{
    ui::LoadOverlay(GetPageLayout(), false, ui::kHolds);
    m_fOpenTime = static_cast<float>(GetClockTime());
    // Started with the loop flag set, unlike the arrow and page animations, which are played
    // through once.
    GameAnim::Play(kPainting, nullptr, true);
    Update();
}

void TExtras::Update()
{
    m_fOpenTime = ui::FadeStep(GetPageLayout(), m_fOpenTime, static_cast<float>(GetClockTime()), 0.3f, 3.3333333f);
}

void TExtras::ShowPage(int page)
{
    if (page == m_iPage)
        return;
    // Has to come before the assignment: afterwards GetPageLayout would name the new page, and the
    // old one would stay on screen.
    ui::CloseLayout(GetPageLayout());
    m_iPage = page;
    ui::LoadOverlay(GetPageLayout(), false, ui::kHolds);
}

void TExtras::HideLocks()
{
    // Without the page there are no lock widgets to hide.
    if (!ui::IsLoaded(GetPageLayout()))
        return;
    ui::SetVisible("EXTRAS_lock", false);
    ui::SetVisible("EXTRAS_lock_4", false);
}

void TExtras::OnMenu()
{
    ui::CloseLayout(GetPageLayout());
    // Replaces whatever track the music page was playing.
    SelectTrack(kMenuTrack);
}

void TExtras::OnConceptForward()
{
    // The animation is named after the picture being left, so it is started before the count
    // moves: at 3, arr_forw_3 plays and the number becomes 4. It does not go above 9.
    GameAnim::Play("screen\\extras_screen\\concepts\\arr_forw_" + std::to_string(m_iConcept) + ".xml", nullptr, false);
    if (m_iConcept < 9)
        ++m_iConcept;
    HideLocks();
}

void TExtras::OnConceptBack()
{
    // Also named after the picture being left: at 4, arr_back_4 plays and the number becomes 3. It
    // does not go below 1.
    GameAnim::Play("screen\\extras_screen\\concepts\\arr_back_" + std::to_string(m_iConcept) + ".xml", nullptr, false);
    if (m_iConcept > 1)
        --m_iConcept;
    HideLocks();
}

void TExtras::OnWallpaperForward()
{
    // There are two pages, and the turn starts from the first; a click on the second is ignored,
    // so the animation is not played again over a page already turned.
    if (m_iWallpaperPage != 1)
        return;
    GameAnim::Play("screen\\extras_screen\\wallpapers\\page2.xml", nullptr, false);
    m_iWallpaperPage = 2;
}

void TExtras::OnWallpaperBack()
{
    // The mirror of the forward turn: it acts on page 2 alone.
    if (m_iWallpaperPage != 2)
        return;
    GameAnim::Play("screen\\extras_screen\\wallpapers\\page1.xml", nullptr, false);
    m_iWallpaperPage = 1;
}

void TExtras::OnConceptSave()
{
    std::vector<std::pair<std::string, std::string>> files;
    // Saves the whole set, concept_1.jpg to concept_10.jpg, whichever picture is on screen. The
    // message reports success only if all ten were copied.
    for (int n = 1; n <= 10; ++n) {
        const std::string name = "concept_" + std::to_string(n) + ".jpg";
        files.emplace_back("Extras_concepts\\" + name, name);
    }
    // Said once the copies are done, as they went.
    ui::ShowMessage(SaveExtras(files)
                        ? LocGetString("Extras.cpp", "Concept Art has been succesfully saved in your Documents folder.")
                        : LocGetString("Extras.cpp", "Concept Art could not be saved in your Documents folder."));
}

void TExtras::SaveWallpaper(int n)
{
    std::vector<std::pair<std::string, std::string>> files;
    // Each wallpaper comes in two sizes and both are saved: n = 3 gives wallpaper_3_1024x768.jpg
    // and wallpaper_3_1280x768.jpg. One failed copy is enough for the failure message, though the
    // other file may be there.
    for (const char* size : {"_1024x768.jpg", "_1280x768.jpg"}) {
        const std::string name = "wallpaper_" + std::to_string(n) + size;
        files.emplace_back("Extras_Wallpapers\\" + name, name);
    }
    ui::ShowMessage(SaveExtras(files)
                        ? LocGetString("Extras.cpp", "The wallpaper has been succesfully saved in your Documents folder.")
                        : LocGetString("Extras.cpp", "The wallpaper could not be saved in your Documents folder."));
}

void TExtras::OnMusicPlay(int button)
{
    // The tables have six entries, so any other number is ignored instead of reading outside them.
    if (button >= 1 && button <= 6)
        SelectTrack(kMusicTracksExtras[button - 1]);
}

void TExtras::OnMusicSave(int button)
{
    // Returns before any message, so a number without a track neither copies nor reports anything.
    if (button < 1 || button > 6)
        return;
    ui::ShowMessage(
        SaveExtras({{kMusicFiles[button - 1].source, kMusicFiles[button - 1].target}})
            ? LocGetString("Extras.cpp", "The music track has been succesfully saved in your Documents folder.")
            : LocGetString("Extras.cpp", "The music track could not be saved in your Documents folder."));
}

void TExtras::SelectTrack(int track)
{
    // Recorded even when there is no music player to take it, so it tells what was asked for, not
    // what is heard.
    m_iLastTrack = track;
    if (GameApp* app = GetGameApp(); app && app->musicTracks)
        app->musicTracks->SelectMusicTrack(static_cast<uint16_t>(track));
}
