#pragma once
// What the opening chapter installs into the game layer at start: the story-flag reader
// (the flags are members of the scene classes) and the chapter map's layout chooser.
void InstallOpeningServices();
