#pragma once
// The 15-bit generator the program's data and demo files assume: srand/rand semantics
// with RAND_MAX 32767. State is per thread, as in the runtime the design was made for;
// every thread starts from seed 1. Never use the C library's rand().
#include <cstdint>

namespace platform {

constexpr int kRandMax = 32767;

void SRand(uint32_t seed);
int Rand();

// The raw generator, for code that needs its own stream (archive directory scrambling).
class Rand15 {
public:
    explicit Rand15(uint32_t seed = 1) : m_state(seed) {}
    void Seed(uint32_t seed) { m_state = seed; }
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return int((m_state >> 16) & 0x7fff);
    }
    uint32_t State() const { return m_state; }

private:
    uint32_t m_state;
};

} // namespace platform
