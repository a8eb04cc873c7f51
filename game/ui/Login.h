#pragma once
// The current player profile (least form: the name).
#include <string>

class TLogin {
public:
    virtual ~TLogin() = default;
    virtual void Init() {}
    const std::string& GetPlayerName() const { return m_playerName; }
    void SetPlayerName(const std::string& name) { m_playerName = name; }
    // The profile settings file: user data folder, player name, ".ini"; empty without a name.
    std::string GetIniPath() const;
    // The save game: user data folder, player name, "_ce" or "_se", ".xml"; empty without a name.
    std::string GetSaveFilePath() const;

    bool m_bBonusChapter = false;

private:
    std::string m_playerName;
};
