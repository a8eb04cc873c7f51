#pragma once
// The CAF reader: one walk of a Core Audio file's chunks, its desc checked, and the desc and
// data alone that libsndfile is shown in front of the samples.
#include "sound/engine/SndLayout.h"

namespace snd {

// Whether the first bytes (n of them) are a CAF file's.
bool SniffCaf(const uint8_t* head, size_t n);
// A CAF file's layout; kind empty for any other bytes.
SndLayout ReadCafLayout(SndBytes& bytes);

} // namespace snd
