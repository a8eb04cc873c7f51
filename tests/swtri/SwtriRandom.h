#pragma once
// Seeded random input for the rasteriser's differential tests.
#include <cstdint>
#include <iterator>
#include <random>

namespace swtritest {

struct Rng {
    std::mt19937 gen;
    explicit Rng(uint32_t seed) : gen(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
    float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    // Alpha values that sit on and around every threshold of the stores.
    uint32_t Alpha()
    {
        static const uint32_t special[] = {0, 1, 7, 8, 9, 10, 128, 238, 239, 240, 241, 242, 254, 255};
        if (Chance(60))
            return special[Int(0, int(std::size(special)) - 1)];
        return uint32_t(Int(0, 255));
    }
    uint32_t Colour() { return (Alpha() << 24) | uint32_t(Int(0, 0xFFFFFF)); }
};

} // namespace swtritest
