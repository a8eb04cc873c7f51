#pragma once
// A mutator that knows the chunks of RIFF, RIFX, RF64 and Wave64 files: it moves, drops,
// duplicates, renames and resizes whole chunks, lies about their sizes (0, odd, 0xFFFFFFFF,
// past the end) and about a LIST's first sub-chunk's, edits the sizes of an RF64's ds64 chunk and turns a RIFF file into an RF64
// or Wave64 one. Byte flips seldom build a chunk order the header walk has not met (a LIST
// after an empty data chunk takes a move and a size change at once); these do it in a step.
// `mutateBytes` is the fuzzer's own byte mutator, used inside a chunk and for anything that
// is no such file.
#include <cstddef>
#include <cstdint>

namespace wavfuzz {

using ByteMutator = size_t (*)(uint8_t* data, size_t size, size_t maxSize);

size_t MutateChunks(uint8_t* data, size_t size, size_t maxSize, unsigned seed, ByteMutator mutateBytes);

} // namespace wavfuzz
