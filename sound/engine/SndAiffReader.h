#pragma once
// The AIFF reader: one walk of an AIFF or AIFF-C file's chunks, its COMM checked, and the
// FORM of COMM and SSND alone that libsndfile is shown in front of the samples.
#include "sound/engine/SndLayout.h"

namespace snd {

// Whether the first bytes (n of them) are an AIFF or AIFF-C file's.
bool SniffAiff(const uint8_t* head, size_t n);
// An AIFF or AIFF-C file's layout; kind empty for any other bytes.
SndLayout ReadAiffLayout(SndBytes& bytes);

} // namespace snd
