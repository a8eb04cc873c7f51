/*
 * Computes in 64 bits; a 5-byte payload gives 14.
 */
#include "files/SndList.h"

uint64_t SoundChunkStride(uint32_t payloadBytes) { return 8 + uint64_t(payloadBytes) + (payloadBytes & 1); }
