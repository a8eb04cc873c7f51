#pragma once
// A cut-scene player (least form: it starts and ends; a skip or click ends it).
#include <memory>
#include <string>

class ThxFunctorBase;

class TTrailer {
public:
    TTrailer(std::string folder, int endState, int id, bool standAlone, std::string startSound);
    virtual ~TTrailer();
    TTrailer(const TTrailer&) = delete;
    TTrailer& operator=(const TTrailer&) = delete;

    virtual void Init() {}
    // The completion is not owned; it is called at most once, at the end.
    void Start(ThxFunctorBase* completion);
    void Update() {}
    // The end: the completion, then the state given at creation (none for 0).
    void Finish();

    const std::string& Folder() const { return m_folder; }
    int EndState() const { return m_endState; }
    bool IsRunning() const { return m_running; }

private:
    std::string m_folder;
    int m_endState;
    int m_id;
    bool m_standAlone;
    std::string m_startSound;
    bool m_running = false;
    ThxFunctorBase* m_completion = nullptr;
    std::unique_ptr<ThxFunctorBase> m_skip;
    std::unique_ptr<ThxFunctorBase> m_click;
};
