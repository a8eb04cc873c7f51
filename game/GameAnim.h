#pragma once
// The game's access to keyframe animations, found by their file names. Every play and
// stop of the game goes through here.
#include <string>

class ThxFunctorBase;

namespace GameAnim {

// Whether the animation file can be loaded (it is kept for later plays).
bool Load(const std::string& file);
// Plays the animation from its first frame. Takes the completion (may be null), which is
// called once at the end of a play that does not loop, and deleted uncalled when the play
// is stopped or replaced. Without the file the completion is deleted and false returned.
bool Play(const std::string& file, ThxFunctorBase* completion, bool loop);
// Stops the animation when it is loaded; its completion is deleted uncalled.
void Stop(const std::string& file);
bool IsPlaying(const std::string& file);
// The current frame of a loaded animation, -1 when it is not loaded.
float CurrentFrame(const std::string& file);
void StopAll();
// Advances every playing animation to the game time; completions run here.
void UpdateAll();

} // namespace GameAnim
