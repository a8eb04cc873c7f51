#pragma once
// Player profiles: the current profile and its files in the per-user data folder, the
// name-entry screen (first profile, new profile, rename) and the player list.
#include "app/EditListener.h"
#include "game/ui/UiCommon.h"

#include <string>

struct PlayerProfile {
    bool m_bBonusChapter = false;
    std::string m_strPlayerName;
};

class TLogin;

// The rules of a typed profile name: letters, digits and blanks, at most 12 characters.
// Beyond ASCII the letters of the language's own alphabet count: Cyrillic in code page 1251.
class TLoginNameListener : public Fw::EditListener {
public:
    explicit TLoginNameListener(TLogin* login) : m_pLogin(login) {}
    bool AllowKey(int id, int key) override { return true; }
    bool AllowChar(int id, char ch) override;
    bool AllowText(int id, const std::string& text) override;
    void EditClicked() override;

private:
    TLogin* m_pLogin;
};

// Whether a name could have been typed into the name box; names read back from files pass
// it before they become part of a path.
bool IsValidProfileName(const std::string& name);
// Why a name (program text) cannot be a player's name in this start, "" when it can: a
// character outside the language's alphabet (Cyrillic in a Russian start only), a blank at
// either end, more than 12 characters.
std::string WhyNotProfileName(const std::string& name);
// A profile name (program text, in the language's code page) as its files are named on disk,
// and in game.ini: UTF-8.
std::string ProfileFileName(const std::string& name);
// The profile name a file name on disk stands for: UTF-8, or code page 1252 bytes where it is
// no UTF-8 (as names were once kept).
std::string ProfileNameOfFileName(const std::string& fileName);

class TLogin {
public:
    TLogin();
    virtual ~TLogin() = default;
    TLogin(const TLogin&) = delete;
    TLogin& operator=(const TLogin&) = delete;
    // mode 0 first profile (only while there is none), 1 rename, 2 new profile.
    virtual void Show(int mode);
    virtual void Init() {}
    void Update();

    std::string GetPlayerName() const { return m_profile.m_strPlayerName; }
    void SetPlayerName(const std::string& name) { m_profile.m_strPlayerName = name; }
    void SetBonusChapter(bool on) { m_profile.m_bBonusChapter = on; }
    bool IsBonusChapter() const { return m_profile.m_bBonusChapter; }
    // User data folder + name + ".ini"; empty without a name.
    std::string GetIniPath() const;
    // User data folder + name + "_ce.xml" or "_se.xml"; empty without a name.
    std::string GetSaveFilePath() const;
    void LoadPlayerName();
    void SavePlayerName();

    void OnOK();
    void OnRenameCancel();

    float m_fFadeStart = 0.0f;
    TLoginNameListener m_nameListener;
    PlayerProfile m_profile;
    std::string m_strEditText;
    bool m_bShown = false;
    int m_iMode = 0;

private:
    ui::CallbackSet m_callbacks;
};

class TSelPlr {
public:
    TSelPlr();
    virtual ~TSelPlr() = default;
    TSelPlr(const TSelPlr&) = delete;
    TSelPlr& operator=(const TSelPlr&) = delete;
    virtual void Show();
    virtual void Init() {}
    void Update();

    void OnOK();
    void OnNew();
    void OnEdit();
    void OnDelete();
    void DeleteProfile();

    // Whether a profile of that name, in any letter case of every alphabet, has a save file.
    static bool ProfileExists(const std::string& name);
    // That profile's name as its files spell it, or "" when there is none.
    static std::string FindProfile(const std::string& name);
    static void ApplyLoginResult(int mode, const std::string& name);
    // The profile names of the save files in a folder, in byte order, each once.
    static std::vector<std::string> ListProfiles(const std::string& folder);

    bool m_bShown = false;
    float m_fFadeStart = 0.0f;

private:
    ui::CallbackSet m_callbacks;
};
