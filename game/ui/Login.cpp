#include "game/ui/Login.h"

#include "game/SaveGame.h"

#include "app/AppBase.h"
#include "app/EditWidget.h"
#include "app/ListWidget.h"
#include "app/WidgetManager.h"
#include "base/Utils.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Log.h"
#include "platform/UserFolders.h"
#include "platform/StringCase.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/ui/Menu.h"
#include "localisation/LocTable.h"
#include "sound/IniFile.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxFrameworkWidgets.h"
#include "studio/hxGameClock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

namespace {
constexpr const char* kLoginLayout = "screen\\Login\\layout.xml";
constexpr const char* kListLayout = "screen\\SelectPlayer\\layout.xml";
constexpr size_t kMaxNameLength = 12;
constexpr float kFadeSecondsLogin = 0.3f;
constexpr float kFadeRateLogin = 3.3333333f;

std::string Placeholder()
{
    return LocGetCommonString("Enter your name");
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsCyrillic(char16_t w) { return w >= 0x0400 && w <= 0x04FF; }

// A Russian player types a name in Cyrillic (the letters code page 1251 holds); accented
// Latin letters stay refused.
bool IsOwnAlphabetLetter(char16_t w)
{
    if (!IsCyrillic(w) || platform::GetAnsiCodePage() != platform::CodePage::Cp1251)
        return false;
    return platform::AnsiToWide(platform::WideToAnsi(std::u16string_view(&w, 1))) == std::u16string(1, w);
}

bool IsNameChar(char16_t w)
{
    return w == u' ' || (w >= u'A' && w <= u'Z') || (w >= u'a' && w <= u'z') || (w >= u'0' && w <= u'9') ||
           IsOwnAlphabetLetter(w);
}

bool IsNameChar(char ch)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    return c < 0x80 ? IsNameChar(char16_t(c)) : IsNameChar(platform::AnsiToWide(std::string_view(&ch, 1)).front());
}

// A character as a message shows it: itself, quoted, or its code when it cannot be seen.
std::string ShownChar(char16_t w)
{
    if (w < 0x20 || w == 0x7F || (w >= 0xD800 && w <= 0xDFFF)) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", unsigned(w));
        return code;
    }
    return "\"" + platform::WideToUtf8(std::u16string_view(&w, 1)) + "\"";
}

// Why a name cannot be a player's in this start's language, "" when it can.
std::string WhyNotName(std::u16string_view name)
{
    if (name.empty())
        return "it is empty";
    if (name.size() > kMaxNameLength)
        return "it is longer than " + std::to_string(kMaxNameLength) + " characters";
    for (char16_t w : name) {
        if (IsNameChar(w))
            continue;
        if (IsCyrillic(w) && platform::GetAnsiCodePage() != platform::CodePage::Cp1251)
            return "it holds the Cyrillic letter " + ShownChar(w) + ", which names take in a Russian start only";
        return "it holds " + ShownChar(w) + ", which is no letter, digit or blank of a player's name";
    }
    if (name.front() == u' ' || name.back() == u' ')
        return "it begins or ends with a blank";
    return std::string();
}

// A name's bytes as a message shows them: UTF-8 as it is, any other byte as \xNN.
std::string ShownBytes(const std::string& bytes)
{
    if (platform::IsValidUtf8(bytes))
        return bytes;
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", unsigned(c));
            out += code;
        }
    }
    return out;
}

// Why the name of a file on disk or in game.ini (UTF-8) is no player's name in this start.
std::string WhyNotFileName(const std::string& bytes)
{
    if (!platform::IsValidUtf8(bytes))
        return "its bytes are not UTF-8";
    return WhyNotName(platform::Utf8ToWide(bytes));
}

// The name as names are compared: every alphabet's capitals folded alike.
std::u16string NameKey(std::u16string_view name) { return FoldNameCase(name); }

// The profile name of a save file's name in the key form ("" when it names none).
std::u16string ProfileKeyOfFile(const std::string& fileName)
{
    std::u16string key = NameKey(platform::IsValidUtf8(fileName)
                                     ? platform::Utf8ToWide(fileName)
                                     : platform::AnsiToWide(fileName, platform::CodePage::Cp1252));
    if (size_t at = key.find(u"_se.xml"); at != std::u16string::npos)
        key.resize(at);
    if (size_t at = key.find(u"_ce.xml"); at != std::u16string::npos)
        key.resize(at);
    return key;
}

// The files of a profile: user folder + its name on disk + the ending.
std::string ProfilePath(const std::string& folder, const std::string& name, const char* ending)
{
    return folder + ProfileFileName(name) + ending;
}

Fw::EditWidget* NameBox()
{
    return dynamic_cast<hxEditWidget*>(ui::Find("LoginName"));
}

Fw::ListWidget* PlayersList()
{
    return dynamic_cast<hxListWidget*>(ui::Find("PlayersList"));
}

bool HasSelection(Fw::ListWidget* list)
{
    return list && list->selectedLine >= 0 && list->selectedLine < list->GetLineCount();
}

// A new player's empty save, written as saves are: never over what is not a file.
void CreateEmptyFile(const std::string& path)
{
    if (!platform::WriteFileAtomically(path, std::string_view()))
        platform::LogWarning("Cannot make " + path + ": " + platform::LastWriteError(errno) + "\n");
}

void RemoveFile(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

void RenameFile(const std::string& from, const std::string& to)
{
    std::error_code ec;
    if (!std::filesystem::exists(to, ec))
        std::filesystem::rename(from, to, ec);
}

// The names of the "*.xml" entries of a folder.
std::vector<std::string> XmlFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".xml")
            names.push_back(name);
    }
    return names;
}

TMenu* MenuLogin()
{
    GameApp* app = GetGameApp();
    return app ? app->Menu() : nullptr;
}
} // namespace

std::string ProfileFileName(const std::string& name)
{
    return platform::AnsiToUtf8(name);
}

std::string ProfileNameOfFileName(const std::string& fileName)
{
    return platform::WideToAnsi(platform::IsValidUtf8(fileName)
                                    ? platform::Utf8ToWide(fileName)
                                    : platform::AnsiToWide(fileName, platform::CodePage::Cp1252));
}

std::string WhyNotProfileName(const std::string& name)
{
    std::string why = WhyNotName(platform::AnsiToWide(name));
    // The save's own rule too: a name listed is a name saved under.
    if (why.empty() && !IsSafePlayerName(name))
        why = "a save cannot be named after it";
    return why;
}

bool IsValidProfileName(const std::string& name) { return WhyNotProfileName(name).empty(); }

// ---- the name rules ----

bool TLoginNameListener::AllowChar(int id, char ch)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == 3 || c == 22 || c == 24 || c == 26)
        return true;
    if (c == 13) {
        m_pLogin->OnOK();
        return false;
    }
    return IsNameChar(ch);
}

bool TLoginNameListener::AllowText(int id, const std::string& text)
{
    const std::string placeholder = Placeholder();
    if (!placeholder.empty() && text.find(placeholder) != std::string::npos)
        return false;
    return text.size() <= kMaxNameLength;
}

void TLoginNameListener::EditClicked()
{
    Fw::EditWidget* box = NameBox();
    const std::string placeholder = Placeholder();
    if (box && !placeholder.empty() && box->text.find(placeholder) != std::string::npos)
        box->SetText(std::string(), false);
}

// ---- the current profile ----

TLogin::TLogin() : m_nameListener(this)
{
    m_callbacks.Add("LoginOnOK", [this] { OnOK(); });
    m_callbacks.Add("LoginRenameOnOK", [this] { OnOK(); });
    m_callbacks.Add("LoginRenameOnCancel", [this] { OnRenameCancel(); });
    LoadPlayerName();
}

std::string TLogin::GetIniPath() const
{
    // A name that could leave the user folder never becomes part of a path.
    if (!IsSafePlayerName(m_profile.m_strPlayerName) || !GetGameApp())
        return std::string();
    return ProfilePath(ui::UserFolder(), m_profile.m_strPlayerName, ".ini");
}

std::string TLogin::GetSaveFilePath() const
{
    if (!IsSafePlayerName(m_profile.m_strPlayerName) || !GetGameApp())
        return std::string();
    return ProfilePath(ui::UserFolder(), m_profile.m_strPlayerName, m_profile.m_bBonusChapter ? "_ce.xml" : "_se.xml");
}

void TLogin::LoadPlayerName()
{
    if (!GetGameApp())
        return;
    m_profile.m_strPlayerName.clear();
    const std::string path = ui::UserFolder() + "game.ini";
    // Unread, it would look like a first start; it is never written over either.
    if (const platform::ThisUsersFile file = platform::CheckThisUsersFile(path); !file.readable) {
        // What comes of it: root's file in the player's folder is replaced by the player's own
        // at the next write of the name; any other is left, and only its owner can change it.
        const bool others = !file.own;
        platform::LogWarning("The file " + path + " " + file.why + "; the player name in it is not used, and " +
                             (platform::IsUnreadableLeftover(path) ? "it is replaced by this user's own when the name is saved.\n"
                              : others                            ? "it is left as it is: only its owner can remove it.\n"
                                                                  : "it is left as it is.\n"));
        return;
    }
    const std::string stored = GetIniString("Game", "PlayerName", "", path);
    if (stored.empty())
        return;
    // The file is outside input: a name that could not have been typed never becomes a path,
    // and the player learns why the login asks for a name again.
    const std::string why = WhyNotFileName(stored);
    if (!why.empty()) {
        platform::LogWarning("Player name \"" + ShownBytes(stored) + "\" in " + path + " is not used: " + why + ".\n");
        return;
    }
    const std::string name = ProfileNameOfFileName(stored);
    // The same player in another letter case: the profile's files as they are named.
    const std::string spelled = TSelPlr::FindProfile(name);
    m_profile.m_strPlayerName = spelled.empty() ? name : spelled;
}

void TLogin::SavePlayerName()
{
    if (GetGameApp())
        WriteIniString("Game", "PlayerName", ProfileFileName(m_profile.m_strPlayerName), ui::UserFolder() + "game.ini");
}

void TLogin::Show(int mode)
{
    m_iMode = mode;
    m_fFadeStart = static_cast<float>(GetGameTime());
    if (mode == 0 && !m_profile.m_strPlayerName.empty())
        return;
    if (mode == 0 || mode == 2)
        m_strEditText = Placeholder();
    ui::LoadOverlay(kLoginLayout, true, ui::kHolds);
    if (Fw::EditWidget* box = NameBox()) {
        box->text = m_strEditText;
        box->listener = &m_nameListener;
        box->caretPos = static_cast<int>(box->text.size());
        box->selectionAnchor = mode == 1 ? box->caretPos : 0;
        if (GameApp* app = GetGameApp(); app && app->widgetManager)
            app->widgetManager->SetFocus(box);
    }
    ui::SetVisible("Login_welcome_text", mode == 0);
    ui::SetVisible("Login_changename_text", mode == 1);
    ui::SetVisible("Login_newplayer_text", mode == 2);
    for (const char* w : {"Login_renamebutton_cancel", "Login_renamebutton_cancel_text", "Login_renamebutton_ok",
                          "Login_renamebutton_ok_text"})
        ui::SetVisible(w, mode == 1);
    ui::SetVisible("Login_button_ok", mode != 1);
    ui::SetVisible("Login_button_ok_text", mode != 1);
    m_bShown = true;
}

void TLogin::OnOK()
{
    const std::string before = m_strEditText;
    if (Fw::EditWidget* box = NameBox()) {
        if (!m_nameListener.AllowText(box->id, box->text))
            return;
        std::string text = box->text;
        Fw::CollapseWhitespace(text);
        m_strEditText = text;
    }
    if (m_strEditText.empty())
        return;
    // A name that did not come through the box (a placeholder left in place, a changed
    // edit text) is held to the same rules.
    if (const std::string why = WhyNotProfileName(m_strEditText); !why.empty()) {
        platform::LogWarning("Player name \"" + platform::AnsiToUtf8(m_strEditText) + "\" is not taken: " + why + ".\n");
        return;
    }
    if (TSelPlr::ProfileExists(m_strEditText)) {
        ui::ShowMessage(LocGetString("Login.cpp", "Such profile already exists..."));
        return;
    }
    ui::PlaySound("SE_CLICK_MENU");
    const std::string folder = ui::UserFolder();
    if (m_iMode == 0) {
        m_profile.m_strPlayerName = m_strEditText;
        // Only whether it is there: opening a FIFO under the name would wait for ever.
        std::error_code there;
        if (!std::filesystem::exists(folder + "game.ini", there)) {
            CreateEmptyFile(ProfilePath(folder, m_strEditText, "_se.xml"));
            CreateEmptyFile(ProfilePath(folder, m_strEditText, "_ce.xml"));
            if (TMenu* menu = MenuLogin())
                menu->m_options.SaveSettings();
        }
        SavePlayerName();
        ui::CloseLayout(kLoginLayout);
        if (TMenu* menu = MenuLogin())
            menu->RefreshPlayerName();
    } else if (m_iMode == 1) {
        if (IsValidProfileName(before))
            RenameFile(ProfilePath(folder, before, ".ini"), ProfilePath(folder, m_strEditText, ".ini"));
        ui::CloseLayout(kLoginLayout);
        TSelPlr::ApplyLoginResult(1, m_strEditText);
    } else if (m_iMode == 2) {
        ui::CloseLayout(kLoginLayout);
        TSelPlr::ApplyLoginResult(2, m_strEditText);
    }
    m_bShown = false;
}

void TLogin::OnRenameCancel()
{
    ui::CloseLayout(kLoginLayout);
    m_bShown = false;
}

void TLogin::Update()
{
    m_fFadeStart = ui::FadeStep(kLoginLayout, m_fFadeStart, static_cast<float>(GetGameTime()), kFadeSecondsLogin, kFadeRateLogin);
}

// ---- the player list ----

TSelPlr::TSelPlr()
{
    m_callbacks.Add("SelPlr_OK", [this] { OnOK(); });
    m_callbacks.Add("SelPlr_New", [this] { OnNew(); });
    m_callbacks.Add("SelPlr_Edit", [this] { OnEdit(); });
    m_callbacks.Add("SelPlr_Delete", [this] { OnDelete(); });
}

std::vector<std::string> TSelPlr::ListProfiles(const std::string& folder)
{
    // Each file passed over is named once a run, not at every opening of the list.
    static std::set<std::string> named;
    std::set<std::string> names;
    for (const std::string& file : XmlFiles(folder)) {
        const std::string lower = Lower(file);
        if (lower.size() <= 7)
            continue;
        const std::string tail = lower.substr(lower.size() - 7);
        if (tail != "_se.xml" && tail != "_ce.xml")
            continue;
        const std::string stored = file.substr(0, file.size() - 7);
        std::string why = WhyNotFileName(stored);
        const std::string name = why.empty() ? ProfileNameOfFileName(stored) : std::string();
        if (why.empty() && !IsSafePlayerName(name))
            why = "a save cannot be named after it";
        if (why.empty())
            names.insert(name);
        else if (named.insert(folder + file).second)
            platform::LogWarning("Player profile " + folder + ShownBytes(file) + " is not listed: its name \"" +
                                 ShownBytes(stored) + "\" is refused: " + why + ".\n");
    }
    return {names.begin(), names.end()};
}

std::string TSelPlr::FindProfile(const std::string& name)
{
    const std::u16string wanted = NameKey(platform::AnsiToWide(name));
    std::string found;
    for (const std::string& file : XmlFiles(ui::UserFolder())) {
        if (ProfileKeyOfFile(file) != wanted)
            continue;
        const std::string lower = Lower(file);
        const size_t at = std::min(lower.find("_se.xml"), lower.find("_ce.xml"));
        std::string spelled = ProfileNameOfFileName(file.substr(0, at == std::string::npos ? file.size() : at));
        // Files of older runs may spell one player twice: the name's own spelling first.
        if (spelled.empty() || spelled == name)
            return name;
        if (found.empty())
            found = spelled;
    }
    return found;
}

bool TSelPlr::ProfileExists(const std::string& name) { return !FindProfile(name).empty(); }

void TSelPlr::Show()
{
    ui::LoadOverlay(kListLayout, true, ui::kHolds);
    m_fFadeStart = static_cast<float>(GetGameTime());
    if (Fw::ListWidget* list = PlayersList()) {
        list->RemoveAll();
        list->SetSelect(0);
        const std::u16string current =
            MenuLogin() ? NameKey(platform::AnsiToWide(MenuLogin()->GetPlayerName())) : std::u16string();
        int select = 0;
        for (const std::string& name : ListProfiles(ui::UserFolder())) {
            const int line = list->AddLine(name, false);
            if (NameKey(platform::AnsiToWide(name)) == current)
                select = line;
        }
        list->SetSelect(select);
    }
    m_bShown = true;
    Update();
}

void TSelPlr::Update()
{
    m_fFadeStart = ui::FadeStep(kListLayout, m_fFadeStart, static_cast<float>(GetGameTime()), kFadeSecondsLogin, kFadeRateLogin);
}

void TSelPlr::OnOK()
{
    TMenu* menu = MenuLogin();
    if (!menu)
        return;
    Fw::ListWidget* list = PlayersList();
    if (HasSelection(list)) {
        ui::PlaySound("SE_CLICK_MENU");
        menu->m_login.SetPlayerName(list->GetStringAt(list->selectedLine));
        menu->m_login.SavePlayerName();
        ui::CloseLayout(kListLayout);
    }
    menu->RefreshPlayerName();
    menu->m_options.LoadSettings();
    menu->m_options.SaveSettings();
    if (hxAnimationManager* anims = hxAnimationManager::Get())
        anims->PurgeAnimations();
    if (GameApp* app = GetGameApp())
        app->CreateScenes();
    if (hxAnimationManager* anims = hxAnimationManager::Get())
        anims->PurgeAnimations();
    m_bShown = false;
}

void TSelPlr::OnNew()
{
    Fw::ListWidget* list = PlayersList();
    if (list && list->GetLineCount() > 6)
        return;
    ui::PlaySound("SE_CLICK_MENU");
    if (TMenu* menu = MenuLogin())
        menu->m_login.Show(2);
}

void TSelPlr::OnEdit()
{
    Fw::ListWidget* list = PlayersList();
    TMenu* menu = MenuLogin();
    if (!HasSelection(list) || !menu)
        return;
    ui::PlaySound("SE_CLICK_MENU");
    menu->m_login.m_strEditText = list->GetStringAt(list->selectedLine);
    menu->m_login.Show(1);
}

void TSelPlr::OnDelete()
{
    ui::PlaySound("SE_CLICK_MENU");
    Fw::ListWidget* list = PlayersList();
    GameApp* app = GetGameApp();
    if (!HasSelection(list) || !app)
        return;
    app->YesNoBox().Show(0, list->GetStringAt(list->selectedLine), MakeFunctor([this](hxCallbackArgs*) { DeleteProfile(); }),
                         nullptr);
}

void TSelPlr::DeleteProfile()
{
    Fw::ListWidget* list = PlayersList();
    if (!HasSelection(list))
        return;
    const std::string name = list->GetStringAt(list->selectedLine);
    if (IsValidProfileName(name)) {
        const std::string folder = ui::UserFolder();
        for (const char* ending : {"_se.xml", "_ce.xml", ".ini"})
            RemoveFile(ProfilePath(folder, name, ending));
    }
    list->RemoveLine(list->selectedLine);
    list->SetSelect(0);
    if (list->GetLineCount() == 0)
        OnNew();
}

void TSelPlr::ApplyLoginResult(int mode, const std::string& name)
{
    Fw::ListWidget* list = PlayersList();
    if (!list || !IsValidProfileName(name))
        return;
    const std::string folder = ui::UserFolder();
    if (mode == 1) {
        if (!HasSelection(list))
            return;
        const std::string old = list->GetStringAt(list->selectedLine);
        if (IsValidProfileName(old)) {
            for (const char* ending : {"_se.xml", "_ce.xml"})
                RenameFile(ProfilePath(folder, old, ending), ProfilePath(folder, name, ending));
        }
        list->SetLine(list->selectedLine, name);
    } else if (mode == 2) {
        list->AddLine(name, false);
        CreateEmptyFile(ProfilePath(folder, name, "_se.xml"));
        list->SetSelect(list->GetLineCount() - 1);
    }
}
