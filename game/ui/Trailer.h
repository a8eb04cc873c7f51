#pragma once
// The story cut-scene player: one cut-scene folder with its layout, looping animations,
// text phrases with optional voice-over, and music. Scene cut-scenes call their owner back
// at the end; the game's three stand-alone ones switch to their end state.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ThxFunctorBase;
struct hxCallbackArgs;

// One phrase of a cut-scene's "text" file.
struct TrailerPhrase {
    std::string text;  // English text, the key of its localisation in the common section
    std::string id;    // names the phrase's widgets and its looping animation
    std::string voice; // voice file under "sounds\voices\LANG00\", as stored
};

// Reads the phrase list of a folder ("F\text"): groups of four lines (id, text, voice,
// separator); trailing blanks leave the text only. A missing file gives no phrase.
std::vector<TrailerPhrase> ReadTrailerPhrases(const std::string& folder);
// The music of a folder: "sounds\trailer\" + the part after the last backslash + ".ogg".
std::string TrailerMusicPath(const std::string& folder);

class TTrailer {
public:
    TTrailer(std::string folder, int endState, int id, bool standAlone, std::string fadeOutSound);
    virtual ~TTrailer();
    TTrailer(const TTrailer&) = delete;
    TTrailer& operator=(const TTrailer&) = delete;

    // The end functor is not owned; it is called at most once, at the end.
    virtual void Start(ThxFunctorBase* endFunctor);
    virtual void Init() {}
    void Update();
    void NextPhrase();
    void OnClick(hxCallbackArgs* args);
    void OnSkipClick(hxCallbackArgs* args);

    const std::string& Folder() const { return m_folder; }
    int EndState() const { return m_endState; }
    // Started and not yet finished.
    bool IsRunning() const { return m_running; }
    const std::vector<TrailerPhrase>& Phrases() const { return m_phrases; }
    int PhraseIndex() const { return m_phraseIndex; }
    float PhraseEndTime() const { return m_phraseEndTime; }
    float NextPhraseTime() const { return m_nextPhraseTime; }
    float VoiceLength() const { return m_voiceLength; }
    int MusicChannel() const { return m_musicChannel; }

private:
    void OnStartFinished();
    void OnFadeOutFinished();
    void OnFadeOutFinishedStandAlone();
    void HidePhraseWidgets();
    void PlayVoice(const std::string& voiceName);
    void StopVoice();
    void PlayMusic(const std::string& baseName);
    void StopMusic();
    // Plays the fade-out animation with the end step; without it the end comes at once.
    void PlayFadeOut(const std::string& file);
    std::string Path(const std::string& name) const { return m_folder + "\\" + name; }
    std::string PhraseAnim(int n, bool nostop) const;

    std::vector<TrailerPhrase> m_phrases;
    std::string m_folder;
    std::string m_currentIdAnimation;
    ThxFunctorBase* m_endFunctor = nullptr;
    int m_phraseIndex = 0;
    float m_phraseEndTime = 0.0f;
    int m_endState = 0;
    int m_id = 0;
    int m_musicChannel = 0;
    std::vector<uint8_t> m_musicData;
    int m_voiceChannel = 0;
    std::vector<uint8_t> m_voiceData;
    float m_voiceLength = 0.0f;
    bool m_standAlone = false;
    float m_nextPhraseTime = 0.0f;
    std::string m_fadeOutSound;
    bool m_running = false;
    std::unique_ptr<ThxFunctorBase> m_skip;
    std::unique_ptr<ThxFunctorBase> m_click;
};
