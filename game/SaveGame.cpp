#include "game/SaveGame.h"

#include "game/GameApp.h"
#include "game/ui/Menu.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {
bool ReadRoot(const std::string& path, TiXmlDocument& doc)
{
    return !path.empty() && doc.LoadFile(path.c_str()) && doc.RootElement();
}

bool Flag(const TiXmlElement* root, const char* name)
{
    int value = 0;
    return root && root->QueryIntAttribute(name, &value) == TIXML_SUCCESS && value != 0;
}
} // namespace

int SaveGame(const std::string& path)
{
    GameApp* app = GetGameApp();
    if (!app || path.empty())
        return 0;
    const std::string temp = path + ".tmp";
    if (!app->m_saveDoc.SaveFile(temp.c_str()))
        return 0;
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return ec ? 0 : 1;
}

bool LoadGame(const std::string& path)
{
    GameApp* app = GetGameApp();
    TiXmlDocument doc;
    if (!app || !ReadRoot(path, doc))
        return false;
    app->m_saveDoc = doc;
    return true;
}

void ReadMainStoryProgress(bool& progressScr7, bool& seFinished, bool& progressScr1)
{
    progressScr7 = seFinished = progressScr1 = false;
    GameApp* app = GetGameApp();
    if (!app || !app->m_pMenu || app->m_pMenu->GetPlayerName().empty())
        return;
    TiXmlDocument doc;
    if (!ReadRoot(app->GetUserDataFolder() + app->m_pMenu->GetPlayerName() + "_se.xml", doc))
        return;
    progressScr7 = Flag(doc.RootElement(), "ProgressScr7");
    seFinished = Flag(doc.RootElement(), "SEFinished");
    progressScr1 = Flag(doc.RootElement(), "ProgressScr1");
}

int ReadCurrentChapter()
{
    GameApp* app = GetGameApp();
    TiXmlDocument doc;
    if (!app || !app->m_pMenu || !ReadRoot(app->m_pMenu->GetSaveFilePath(), doc))
        return 0;
    int chapter = 0;
    doc.RootElement()->QueryIntAttribute("CurrentChapter", &chapter);
    return chapter;
}

void ResetProgress()
{
    GameApp* app = GetGameApp();
    if (!app || !app->m_pMenu)
        return;
    const std::string path = app->m_pMenu->GetSaveFilePath();
    if (!path.empty())
        std::ofstream(path, std::ios::trunc);
    app->ResetSaveDocument();
}
