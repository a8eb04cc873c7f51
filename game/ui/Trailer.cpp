#include "game/ui/Trailer.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "studio/hxCallbacks.h"

#include <utility>

TTrailer::TTrailer(std::string folder, int endState, int id, bool standAlone, std::string startSound)
    : m_folder(std::move(folder)), m_endState(endState), m_id(id), m_standAlone(standAlone),
      m_startSound(std::move(startSound))
{
    m_skip.reset(MakeFunctor([this](hxCallbackArgs*) { Finish(); }));
    m_click.reset(MakeFunctor([this](hxCallbackArgs*) { Finish(); }));
    hxRegisterCallback::RegisterCallback("TrailerSkipBtn" + std::to_string(m_id), m_skip.get());
    hxRegisterCallback::RegisterCallback("TrailerClick" + std::to_string(m_id), m_click.get());
}

TTrailer::~TTrailer()
{
    // Only our own registrations go: another player with the same id may hold the names.
    const std::string skip = "TrailerSkipBtn" + std::to_string(m_id);
    const std::string click = "TrailerClick" + std::to_string(m_id);
    auto& map = hxRegisterCallback::GetCallbackMap();
    if (auto it = map.find(skip); it != map.end() && it->second == m_skip.get())
        hxRegisterCallback::UnregisterCallback(skip);
    if (auto it = map.find(click); it != map.end() && it->second == m_click.get())
        hxRegisterCallback::UnregisterCallback(click);
}

void TTrailer::Start(ThxFunctorBase* completion)
{
    m_completion = completion;
    m_running = true;
}

void TTrailer::Finish()
{
    if (!m_running)
        return;
    m_running = false;
    ThxFunctorBase* done = m_completion;
    m_completion = nullptr;
    if (done)
        done->Call(nullptr);
    if (m_endState != 0 && GetGameApp())
        GetGameApp()->SwitchState(m_endState, false);
}
