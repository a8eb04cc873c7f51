#pragma once
// What the bonus chapter's scenes share beyond the chapter-neutral base.
#include <string>

class THiddenObjectGame;

// The tester and cheat profiles own the second-sight lens at once.
void RecordLensForDeveloperProfile();

// Whether the scene has a pickable object of that widget name registered now.
bool HasPickable(THiddenObjectGame& scene, const std::string& widgetName);

// One of the three success sounds, at random.
void PlayRandomSuccess();

// A voice line of the current language at full volume.
void PlayVoiceLine(const std::string& name);
