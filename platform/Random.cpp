/*
 * Seeding and drawing share one thread-local generator, so threads' sequences stay independent.
 */
#include "platform/Random.h"

namespace platform {

namespace {
thread_local Rand15 tRand(1);
}

void SRand(uint32_t seed) { tRand.Seed(seed); }
int Rand() { return tRand.Next(); }

} // namespace platform
