/*
 * Saves and loads a scene's registered flags as XML attributes, working through the name and
 * member pointer pairs that SavedFlag collected, so neither direction names a flag itself. The two
 * scene walks only record the scene's key. A separate reader copies single flags out of six
 * concrete scenes.
 */
#include "scenes/LaterChapterScene.h"

#include "game/GameApp.h"
#include "game/GameServices.h"
#include "game/GameStates.h"
#include "scenes/castle/Screen_35.h"
#include "scenes/castle/Screen_36.h"
#include "scenes/clocktower/Screen_21.h"
#include "scenes/firstcity/Screen_07.h"
#include "scenes/salon/Screen_25.h"
#include "scenes/salon/Screen_30.h"
#include "studio/hxXml.h"

#include <tinyxml.h>

#include <algorithm>

TLaterChapterScene::TLaterChapterScene(int stateId, int sceneKey, const char* elementName)
    : m_stateId(stateId), m_sceneKey(sceneKey), m_elementName(elementName)
{
}

void TLaterChapterScene::Enter()
{
    // Makes this scene the menu's listener, which is how OnExitToMenu reaches it.
    if (GameApp* app = GetGameApp())
        app->m_inGameMenu.SetListener(this);
}

void TLaterChapterScene::SaveState()
{
    GameApp* app = GetGameApp();
    TiXmlElement* root = app ? app->GetSaveRootElement() : nullptr;
    if (!root)
        return;
    // The old element has to go first: the new one is appended at the end, while LoadState takes
    // the first of that name and would read the stale values.
    RemoveXmlChildElement(m_elementName.c_str(), root);
    // LinkEndChild takes ownership of the new element, so nothing is deleted here.
    TiXmlElement* outer = root->LinkEndChild(new TiXmlElement(m_elementName))->ToElement();
    TiXmlElement* inner = outer->LinkEndChild(new TiXmlElement(m_elementName))->ToElement();
    inner->SetAttribute("version", "1");
    for (const Flag& f : m_flags)
        inner->SetAttribute(f.name, *f.member ? "1" : "0");
    Save(inner);
}

void TLaterChapterScene::LoadState(bool fieldsOnly)
{
    GameApp* app = GetGameApp();
    TiXmlElement* root = app ? app->GetSaveRootElement() : nullptr;
    // Each step passes a null on, so a save without this element leaves the flags untouched.
    TiXmlElement* outer = root ? root->FirstChildElement(m_elementName) : nullptr;
    TiXmlElement* inner = outer ? outer->FirstChildElement(m_elementName) : nullptr;
    if (!inner)
        return;
    Load(inner, fieldsOnly);
    // The flags are read whatever fieldsOnly says; only the base's Load receives it.
    for (const Flag& f : m_flags)
        ReadXmlBoolAttribute(inner, f.name, f.member);
}

bool TLaterChapterScene::HasPendingActions(std::vector<int>& visited)
{
    // The key goes in at most once, even when several paths lead here.
    if (std::find(visited.begin(), visited.end(), m_sceneKey) == visited.end())
        visited.push_back(m_sceneKey);
    return false;
}

void TLaterChapterScene::CollectScreens(std::vector<int>& visited)
{
    if (std::find(visited.begin(), visited.end(), m_sceneKey) == visited.end())
        visited.push_back(m_sceneKey);
}

namespace {

template <class Scene>
const Scene* SceneOf(int state)
{
    GameApp* app = GetGameApp();
    // Null covers both a missing scene and one of another class.
    return app ? dynamic_cast<const Scene*>(app->GetScene(state)) : nullptr;
}

} // namespace

void ReadLaterChapterStoryFlags(TStoryFlags& flags)
{
    if (const TScreen_07* s = SceneOf<TScreen_07>(STATE_SCREEN_07))
        flags.coinTaken07 = s->m_bCoinTaken;
    if (const TScreen_21* s = SceneOf<TScreen_21>(STATE_SCREEN_21))
        flags.luringPipeUsed21 = s->m_bLuringPipeUsed;
    if (const TScreen_25* s = SceneOf<TScreen_25>(STATE_SCREEN_25))
        flags.trailer1Played25 = s->m_bTrailer1Played;
    if (const TScreen_30* s = SceneOf<TScreen_30>(STATE_SCREEN_30))
        flags.trailer1Played30 = s->m_bTrailer1Played;
    if (const TScreen_35* s = SceneOf<TScreen_35>(STATE_SCREEN_35))
        flags.trailer2Played35 = s->m_bTrailer2Played;
    if (const TScreen_36* s = SceneOf<TScreen_36>(STATE_SCREEN_36))
        flags.trailer1Played36 = s->m_bTrailer1Played;
}
