/*
 * Plays a cut-scene as a sequence of phrases driven by callbacks and by two timers. Start loads
 * the layout, the music and the phrase list and plays the opening animation, whose end leads to
 * the first NextPhrase. After that NextPhrase is called by a click, by the skip button or by
 * Update when a voiced phrase has run out. Past the last phrase it starts the fade-out, whose end
 * either calls the owner's functor or, for a stand-alone player, switches the game state. Update
 * has to be called regularly, since the timers are only checked there.
 */
#include "game/ui/Trailer.h"

#include "app/Widget.h"
#include "files/FileIndex.h"
#include "files/GrpFile.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/ui/UiCommon.h"
#include "localisation/LocTable.h"
#include "platform/dsound/DirectSound.h"
#include "sound/SoundEffects.h"
#include "sound/SoundEngine.h"
#include "sound/engine/SndConvert.h"
#include "sound/engine/SndDecode.h"
#include "studio/hxAnimation.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"

#include <cstring>
#include <utility>

namespace {

// The loops that stop or test phrase animations cover numbers 1 to this one. NextPhrase can play
// higher numbers, so a cut-scene with more phrases needs a larger value here.
constexpr int kGuardedPhrases = 31;
constexpr const char* kCommonFadeOut = "screen\\fadeinfadeout\\fadeout_animation.xml";

using ui::Find;

using ui::Anim;

void PlayAnim(const std::string& file, bool loop)
{
    if (hxAnimation* a = Anim(file))
        a->Play(nullptr, loop);
}

void StopAnimTrailer(const std::string& file)
{
    if (hxAnimation* a = Anim(file))
        a->Stop();
}

bool AnimPlaying(const std::string& file)
{
    hxAnimation* a = Anim(file);
    return a && a->IsPlaying();
}

void ShowWidget(const std::string& name, bool on)
{
    if (hxWidget* w = Find(name))
        if (Fw::Widget* fw = w->GetFwWidget())
            fw->SetVisible(on);
}

void PlaySfxTrailer(const std::string& key)
{
    if (GameApp* app = GetGameApp(); app && app->SoundEffects())
        app->SoundEffects()->PlaySound(key, false);
}

float NowTrailer() { return float(GetGameTime()); }

// Reads a whole sound file of the index; false when it cannot be had.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out)
{
    // A file there that does not read whole (its archive changed under the game) is said as
    // changed, as every sound is, rather than probed as an empty one.
    return SndReadDataFile(path, out) == SndFileRead::Read;
}

// A stream channel with the queued Ogg bytes, started once from its beginning.
int StartStream(const char* name, uint32_t flags, const std::vector<uint8_t>& data, const std::string& path)
{
    SndStreamFormat.sampleRate = int32_t(platform::dsound::kOutputRate);
    SndStreamFormat.bitsPerSample = 16;
    const int id = SndOpenChannel(name, flags);
    if (SndChannel* ch = SndGetChannel(id)) {
        ch->file = path;
        ch->priority = 20;
        ch->soundClass = 0;
        ch->volume = 1.0f;
    }
    SndQueueOgg(id, data.data(), int32_t(data.size()));
    SndStart(id, SndFlagLoop, 0.0f);
    return id;
}

} // namespace

std::vector<TrailerPhrase> ReadTrailerPhrases(const std::string& folder)
{
    std::vector<TrailerPhrase> out;
    GrpFile* f = GrpOpen(folder + "\\text");
    if (!f)
        return out;
    while (!Fw::GrpEof(f)) {
        TrailerPhrase p;
        std::string separator;
        GrpReadLine(p.id, f);
        GrpReadLine(p.text, f);
        GrpReadLine(p.voice, f);
        GrpReadLine(separator, f);
        // The text is the lookup key for LocGetCommonString, so a blank left at its end would make
        // it a different key.
        while (!p.text.empty() && (p.text.back() == ' ' || p.text.back() == '\t'))
            p.text.pop_back();
        out.push_back(std::move(p));
    }
    GrpClose(f);
    return out;
}

// For example "a\intro" gives "sounds\trailer\intro.ogg"; a folder without a backslash is used
// whole.
std::string TrailerMusicPath(const std::string& folder)
{
    const size_t slash = folder.rfind('\\');
    return "sounds\\trailer\\" + (slash == std::string::npos ? folder : folder.substr(slash + 1)) + ".ogg";
}

TTrailer::TTrailer(std::string folder, int endState, int id, bool standAlone, std::string fadeOutSound)
    : m_folder(std::move(folder)), m_endState(endState), m_id(id), m_standAlone(standAlone),
      m_fadeOutSound(std::move(fadeOutSound))
{
    m_skip.reset(MakeFunctor([this](hxCallbackArgs* a) { OnSkipClick(a); }));
    m_click.reset(MakeFunctor([this](hxCallbackArgs* a) { OnClick(a); }));
    hxRegisterCallback::RegisterCallback("TrailerSkipBtn" + std::to_string(m_id), m_skip.get());
    hxRegisterCallback::RegisterCallback("TrailerClick" + std::to_string(m_id), m_click.get());
}

// The callback registry holds plain pointers to functors owned by this object. They are taken out
// here, before the unique_ptr members free the functors.
TTrailer::~TTrailer()
{
    StopVoice();
    StopMusic();
    // Only our own registrations go: another player with the same id may hold the names.
    const std::string skip = "TrailerSkipBtn" + std::to_string(m_id);
    const std::string click = "TrailerClick" + std::to_string(m_id);
    auto& map = hxRegisterCallback::GetCallbackMap();
    if (auto it = map.find(skip); it != map.end() && it->second == m_skip.get())
        hxRegisterCallback::UnregisterCallback(skip);
    if (auto it = map.find(click); it != map.end() && it->second == m_click.get())
        hxRegisterCallback::UnregisterCallback(click);
}

// Numbers start at 1: phrase 3 gives "phrase3.xml", or "phrase3_nostop.xml" for the kind that
// OnClick does not interrupt.
std::string TTrailer::PhraseAnim(int n, bool nostop) const
{
    return Path("phrase" + std::to_string(n) + (nostop ? "_nostop.xml" : ".xml"));
}

void TTrailer::Start(ThxFunctorBase* endFunctor)
{
    // A second start plays the cut-scene again from its beginning.
    m_phrases.clear();
    m_phraseIndex = 0;
    m_phraseEndTime = m_nextPhraseTime = 0.0f;
    m_endFunctor = endFunctor;
    m_running = true;
    hxManager* m = hxManager::Get();
    if (m_standAlone) {
        if (m)
            m->ClearWidgets();
        if (GameApp* app = GetGameApp())
            app->GameCursor().LoadLayout();
    }
    const std::string layout = Path("layout.xml");
    hxWidgetSet* set = nullptr;
    if (m && m->LoadLayout(layout, true))
        set = m->GetLayout(layout);
    if (set)
        SetLayoutProperty(set, "Layer", "12");
    const size_t slash = m_folder.rfind('\\');
    PlayMusic(slash == std::string::npos ? m_folder : m_folder.substr(slash + 1));
    m_phrases = ReadTrailerPhrases(m_folder);
    HidePhraseWidgets();
    // With an opening animation the first phrase waits for its end; without one OnStartFinished
    // runs at once, inside Start.
    if (hxAnimation* start = Anim(Path("start.xml"))) {
        start->Play(MakeFunctor([this](hxCallbackArgs*) { OnStartFinished(); }), false);
        for (const TrailerPhrase& p : m_phrases)
            ShowWidget(p.id, false);
        ShowWidget("TrailerContinue", false);
        if (hxWidget* window = Find("PhraseWindow")) {
            window->SetPropertyTextByName("Text", "", 0);
            window->SetPropertyFloatByName("Teletype", 0.0f, 0);
        }
    } else {
        OnStartFinished();
    }
    // The layout is looked up again because it may be gone by now: with no opening animation, no
    // phrases and no fade-out animation, the cut-scene has already ended within the call above and
    // OnFadeOutFinished has closed it.
    if (m && (set = m->GetLayout(layout)) != nullptr) {
        const std::string click = "TrailerClick" + std::to_string(m_id);
        for (hxWidget* w : *set) {
            std::string current;
            w->GetPropertyTextByName("OnClickCallback", current);
            // Only widgets that have the property and left it empty are given the click; the
            // others keep their own callback.
            if (current.empty() && w->FindPropertyIndex("OnClickCallback") >= 0)
                w->SetPropertyTextByName("OnClickCallback", click, 0);
        }
    }
    PlayAnim(Path("loop1.xml"), true);
    PlayAnim(Path("loop2.xml"), true);
}

void TTrailer::OnStartFinished()
{
    PlayAnim(Path("loop1_after_start.xml"), true);
    PlayAnim(Path("loop2_after_start.xml"), true);
    NextPhrase();
}

void TTrailer::HidePhraseWidgets()
{
    for (const TrailerPhrase& p : m_phrases)
        ShowWidget(p.id, false);
    for (const TrailerPhrase& p : m_phrases)
        ShowWidget("Phrase" + p.id, false);
}

void TTrailer::PlayFadeOut(const std::string& file)
{
    ThxFunctorBase* done = MakeFunctor([this](hxCallbackArgs*) {
        if (m_standAlone)
            OnFadeOutFinishedStandAlone();
        else
            OnFadeOutFinished();
    });
    // The functor is deleted here only when no animation took it.
    if (hxAnimation* a = Anim(file))
        a->Play(done, false);
    else {
        // Nothing would end the cut-scene: it ends at once.
        done->Call(nullptr);
        delete done;
    }
}

// The index counts the phrases already shown, so it is also the position of the next one, while
// animation numbers are one higher. With 3 phrases, indices 0 to 2 show a phrase, 3 starts the
// fade-out and moves the index to 4, and at 4 no phrase or fade-out starts any more.
void TTrailer::NextPhrase()
{
    const int i = m_phraseIndex;
    const int count = int(m_phrases.size());
    StopAnimTrailer(Path("phrase_pause.xml"));
    PlayAnim(PhraseAnim(i + 1, false), false);
    PlayAnim(PhraseAnim(i + 1, true), false);
    if (count == 0) {
        PlayFadeOut(kCommonFadeOut);
        return;
    }
    if (i == count) {
        StopVoice();
        for (int n = 1; n <= kGuardedPhrases; ++n) {
            StopAnimTrailer(PhraseAnim(n, false));
            StopAnimTrailer(PhraseAnim(n, true));
        }
        if (!m_fadeOutSound.empty())
            PlaySfxTrailer(m_fadeOutSound);
        // Moved past the end before the fade starts, so that a click or a skip during the fade
        // cannot start it a second time.
        m_phraseIndex = count + 1;
        PlayFadeOut(Path("fadeout.xml"));
        return;
    }
    if (i > count)
        return;
    HidePhraseWidgets();
    const TrailerPhrase& phrase = m_phrases[size_t(i)];
    PlayVoice(phrase.voice);
    const float now = NowTrailer();
    // A voiced phrase is timed by its voice: started at 10 with a length of 4, it ends at 14.1 and
    // the next follows at 14.3. An unvoiced one takes the length of its animation, the plain kind
    // first, and sets no automatic advance. Zero in either timer means that it is off.
    if (m_voiceChannel != 0) {
        m_phraseEndTime = now + m_voiceLength + 0.1f;
        m_nextPhraseTime = m_voiceLength > 0.0f ? m_phraseEndTime + 0.2f : 0.0f;
    } else {
        if (hxAnimation* a = Anim(PhraseAnim(i + 1, false)))
            m_phraseEndTime = now + a->GetDuration() + 0.1f;
        else if (hxAnimation* b = Anim(PhraseAnim(i + 1, true)))
            m_phraseEndTime = now + b->GetDuration() + 0.1f;
        else
            m_phraseEndTime = now;
        m_nextPhraseTime = 0.0f;
    }
    ShowWidget("TrailerContinue", false);
    if (hxWidget* label = Find("Phrase" + phrase.id)) {
        ShowWidget("Phrase" + phrase.id, true);
        label->SetPropertyTextByName("Text", LocGetCommonString(phrase.text), 0);
        label->SetPropertyFloatByName("Teletype", 1.0f, 0);
        // The animation of the phrase before loops, so it has to be stopped before its name is
        // replaced.
        if (!m_currentIdAnimation.empty())
            StopAnimTrailer(m_currentIdAnimation);
        m_currentIdAnimation = Path(phrase.id + ".xml");
        PlayAnim(m_currentIdAnimation, true);
    }
    ShowWidget(phrase.id, true);
    m_phraseIndex = i + 1;
}

void TTrailer::Update()
{
    if (!m_running)
        return;
    const float now = NowTrailer();
    if (m_phraseEndTime > 0.0f) {
        if (hxWidget* window = Find("PhraseWindow"))
            window->SetPropertyFloatByName("Teletype", 1.0f, 0);
        ShowWidget("TrailerContinue", true);
    }
    // Runs once for each phrase, as the timer is cleared at the end; the pause animation then
    // loops until NextPhrase stops it.
    if (m_phraseEndTime != 0.0f && now > m_phraseEndTime) {
        for (int n = 1; n <= kGuardedPhrases; ++n)
            StopAnimTrailer(PhraseAnim(n, false));
        for (int n = 1; n <= kGuardedPhrases; ++n)
            StopAnimTrailer(PhraseAnim(n, true));
        PlayAnim(Path("phrase_pause.xml"), true);
        m_phraseEndTime = 0.0f;
    }
    if (m_nextPhraseTime != 0.0f && now > m_nextPhraseTime) {
        // Cleared before the call, because NextPhrase may set the timer for the following phrase.
        m_nextPhraseTime = 0.0f;
        NextPhrase();
    }
}

void TTrailer::OnClick(hxCallbackArgs*)
{
    if (!m_running || AnimPlaying(Path("start.xml")))
        return;
    // A phrase whose "_nostop" animation is still playing cannot be clicked away.
    for (int n = 1; n <= kGuardedPhrases; ++n)
        if (AnimPlaying(PhraseAnim(n, true)))
            return;
    if (m_standAlone) {
        if (m_phraseEndTime == 0.0f)
            return;
        PlaySfxTrailer("SE_CLICK_MENU");
    }
    NextPhrase();
}

void TTrailer::OnSkipClick(hxCallbackArgs*)
{
    if (!m_running || m_phraseIndex > int(m_phrases.size()))
        return;
    PlaySfxTrailer("SE_CLICK_MAINMENU");
    // Setting the index to the phrase count makes NextPhrase go straight to the fade-out: with 5
    // phrases it becomes 5, wherever the player was.
    m_phraseIndex = int(m_phrases.size());
    NextPhrase();
}

void TTrailer::OnFadeOutFinished()
{
    m_running = false;
    if (hxManager* m = hxManager::Get())
        m->CloseLayout(Path("layout.xml"));
    ThxFunctorBase* end = m_endFunctor;
    // Forgotten before the call, so the functor runs once and may start this player again with a
    // new one without that being wiped. The music channel is not stopped here; the next PlayMusic
    // or the destructor does it.
    m_endFunctor = nullptr;
    if (end) {
        hxCallbackArgs args;
        end->Call(&args);
    }
}

// The end functor is not called in this case; the state switch takes its place, and an end state
// of 0 means no switch.
void TTrailer::OnFadeOutFinishedStandAlone()
{
    m_running = false;
    StopMusic();
    if (GameApp* app = GetGameApp(); app && m_endState != 0)
        app->SwitchState(m_endState, false);
    StopAnimTrailer(Path("loop1.xml"));
    StopAnimTrailer(Path("loop2.xml"));
}

// StopVoice comes first and zeroes the channel and the length. Each early return therefore leaves
// the channel at 0, which NextPhrase takes as an unvoiced phrase.
void TTrailer::PlayVoice(const std::string& voiceName)
{
    StopVoice();
    if (voiceName.empty())
        return;
    const std::string path = "sounds\\voices\\LANG00\\" + voiceName;
    if (!ReadWhole(path, m_voiceData))
        return;
    if (!GetFileIndexEntry(FindFileIndexEntry(path)))
        return;
    // The length is what the samples last at their own rate (a plain Ogg Vorbis file has no
    // header to say it); a voice that cannot be played is said and leaves the phrase unvoiced.
    const SndSoundInfo info = SndProbeSound(m_voiceData.data(), m_voiceData.size());
    if (!info.Playable()) {
        SndReportUnplayable(path, info);
        return;
    }
    m_voiceLength = float(info.Seconds());
    m_voiceChannel = StartStream("VOICE TRACK", SndFlagStream | SndFlag2D | SndFlagNoCatchUp, m_voiceData, path);
}

// The channel is stopped before the buffer is emptied, because the stream was given a pointer into
// that buffer.
void TTrailer::StopVoice()
{
    if (m_voiceChannel) {
        SndStop(m_voiceChannel);
        m_voiceChannel = 0;
    }
    m_voiceData.clear();
    m_voiceData.shrink_to_fit();
    m_voiceLength = 0.0f;
}

// Takes a bare name or a whole folder path. The old music is stopped before its buffer is read
// over, and a file that is missing or cannot be played leaves the cut-scene running without music.
void TTrailer::PlayMusic(const std::string& baseName)
{
    StopMusic();
    const size_t slash = baseName.rfind('\\');
    const std::string path = TrailerMusicPath(slash == std::string::npos ? baseName : baseName.substr(slash + 1));
    if (!ReadWhole(path, m_musicData))
        return;
    if (const SndSoundInfo info = SndProbeSound(m_musicData.data(), m_musicData.size()); !info.Playable()) {
        SndReportUnplayable(path, info);
        return;
    }
    m_musicChannel = StartStream("TRAILER TRACK", SndFlagStream | SndFlag2D | SndFlagNoCatchUp | SndFlagStereoOut,
                                 m_musicData, path);
}

void TTrailer::StopMusic()
{
    if (m_musicChannel) {
        SndStop(m_musicChannel);
        m_musicChannel = 0;
    }
    m_musicData.clear();
    m_musicData.shrink_to_fit();
}
