#pragma once
// TScreen_08P1: the mannequin puzzle of the theatre square. The fan and the bonnet start it;
// each click on a shoulder or forearm turns that joint to its next position, and the limbs
// follow through springs until every joint stands at 0.
#include "scenes/common/PuzzleScene.h"
#include "studio/hxMotion.h"

#include <functional>
#include <string>
#include <vector>

struct TMannequinJoint {
    std::string name;
    std::string parent; // empty for a shoulder
    float angles[3] = {0, 0, 0};
    hxSpring spring;
    int step = 0; // -2..1: the target is angles[abs(step)]

    TMannequinJoint(const char* name, const char* parent, float a0, float a1, float a2, int startStep);
    static bool ValidStep(int step) { return step >= -2 && step <= 1; }
    float AngleOf(int s) const { return angles[s < 0 ? -s : s]; }
    // Advances the step when the click is on this joint: 0, 1, -2, -1, 0...
    void OnClick(const std::string& clicked);
};

class TScreen_08P1 : public TPuzzleScene {
public:
    static constexpr int kJoints = 12;
    static constexpr float kSolvedWithin = 0.01f;
    static constexpr const char* kCodeTask = "task_loc_08_mannequins_code_2";

    // Where the layout put a joint's widget and where its next joint hangs.
    struct TJointBox {
        float left = 0, top = 0, width = 0, height = 0, pointerX = 0, pointerY = 0;
    };
    struct TJointPose {
        float px = 0, py = 0; // pivot
        float tx = 0, ty = 0; // tip: where the next joint hangs
        float q = 0;          // accumulated angle, radians
    };
    using TBoxOf = std::function<TJointBox(const std::string& widget)>;
    // The pose of joint i from its own and its ancestors' current angles; a positive angle
    // turns counter-clockwise on the screen.
    static TJointPose ComputeJointPose(const std::vector<TMannequinJoint>& joints, int i, const TBoxOf& boxOf);
    static std::vector<TMannequinJoint> StartJoints();

    TScreen_08P1();

    bool m_bBonnetUsed = false;
    bool m_bFanUsed = false;
    std::vector<TMannequinJoint> m_vWidgetAngel; // the twelve joints, never resized
    float m_fLastUpdateTime = 0.0f;

    void LoadState(bool flagsOnly) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    std::string GetClueKey() override;
    bool IsPlayable() const override { return m_iCurState == 1; }
    bool IsWon() const override { return m_iCurState == 3; }
    std::string TaskText() const override;
    void OnSkip() override;

    void StartPuzzle();
    void SolvePuzzle();
    void OnStartAnimationEnd();
    void RefreshMannequins() { UpdateParticles(); }
    bool AllJointsAtRest() const;

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;
    int MusicTrack() const override;
    bool HasOwnPendingActions() override;

private:
    void PropPutIn();
    std::vector<TMannequinJoint> m_startJoints;
};
