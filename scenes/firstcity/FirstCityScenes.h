#pragma once
// What the first city chapter's scenes share beyond the chapter-neutral base: the chapter's
// turn after scene 12's first cut-scene and two small steps of their entry.

// Scene 12's first cut-scene has run to its end: the villain's rage, music track 7.
bool FirstCityTurned();

// The entry's tutorial step of a scene without steps of its own: a tutorial message still
// showing is closed.
void CloseShowingTutorialMessage();

// The tester and cheat profiles get the lens and the map at once.
void SetDeveloperProfileFlags();
