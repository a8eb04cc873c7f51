#pragma once
// A mutator that knows the chunks of the sound containers: RIFF, RIFX, RF64 and Wave64 WAVs,
// IFF's FORM (AIFF, AIFC, 8SVX) and CAF. It moves, drops, duplicates, renames and resizes
// whole chunks, lies about their sizes (0, odd, 0xFFFFFFFF or its 64-bit form, CAF's -1 for
// "to the end", past the end, one off) and about a LIST's first sub-chunk's, leaves out a pad
// byte, inserts chunks other files hold (a second fmt, COMM or desc, ANNO, MARK, ID3, kuki,
// pakt...), edits the sizes and counts a header states elsewhere (an RF64's ds64, an AIFF's
// frame count, bits and sample offset, a CAF's format description) and every field of a
// description the game hands libsndfile as the file gives it (a WAV's fmt and fact, a CAF's
// channel layout), so that each can disagree with the rest of the header, and turns a RIFF
// file into an RF64 or Wave64 one. Byte flips seldom build a chunk order a container reader has not met
// (a LIST after an empty data chunk takes a move and a size change at once); these do it in a
// step. `mutateBytes` is the fuzzer's own byte mutator, used inside a chunk and for anything
// that is no such file.
#include <cstddef>
#include <cstdint>

namespace chunkfuzz {

using ByteMutator = size_t (*)(uint8_t* data, size_t size, size_t maxSize);

size_t MutateChunks(uint8_t* data, size_t size, size_t maxSize, unsigned seed, ByteMutator mutateBytes);

} // namespace chunkfuzz
