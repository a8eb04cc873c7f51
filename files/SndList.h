#pragma once
// The RIFF chunk stride the sound layer's chunk walks step by.
#include <cstdint>

// Bytes from the start of a RIFF chunk to the next one: its id and size fields, its payload
// and the pad byte that follows an odd-sized payload.
uint64_t SoundChunkStride(uint32_t payloadBytes);
