#pragma once
// What the train and the hub read of the later chapters' scenes.
struct TStoryFlags;
// Fills the fields of the story flags that later chapters' scenes own (first city coin,
// luring pipe, salon and castle cut-scenes, the main story's end) from the running game's
// scene objects; fields whose scene is missing are left as they are.
void ReadLaterChapterStoryFlags(TStoryFlags& flags);
