#pragma once
// The widgets' use of the animation manager: hover animations that image widgets play
// while the mouse is over them, found by file path and shared between widgets.
#include <string>

namespace hxWidgetAnimations {

// Plays frames start..end looped; nothing when the file has no animation.
void PlayHover(const std::string& path, int startFrame, int endFrame);
// Stops it and shows its start frame.
void StopHover(const std::string& path, int startFrame);
// Forgets the animation of the path so that the next use reads its file again.
void Release(const std::string& path);

} // namespace hxWidgetAnimations
