// Stand-in for libFuzzer when the compiler has none (ReplayDriver.h).
#include "ReplayDriver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
// The input being run, for a target that names it in a report (GvReplayInputName).
std::string g_input;
} // namespace

extern "C" const char* GvReplayInputName()
{
    return g_input.c_str();
}

int ReplayCorpus(int argc, char** argv)
{
    std::vector<std::vector<uint8_t>> seeds;
    std::vector<std::string> names;
    int rounds = 3000;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-rounds=", 8) == 0) {
            rounds = std::atoi(argv[i] + 8);
            continue;
        }
        std::filesystem::path p(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            for (auto& e : std::filesystem::directory_iterator(p)) {
                std::ifstream in(e.path(), std::ios::binary);
                seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                names.push_back(e.path().string());
            }
        } else if (std::filesystem::is_regular_file(p, ec)) {
            std::ifstream in(p, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            names.push_back(p.string());
        }
    }
    if (seeds.empty()) {
        seeds.emplace_back();
        names.push_back("the empty input");
    }
    for (size_t i = 0; i < seeds.size(); ++i) {
        g_input = names[i];
        LLVMFuzzerTestOneInput(seeds[i].data(), seeds[i].size());
    }

    uint32_t state = 12345;
    auto next = [&state]() { state = state * 1103515245u + 12345u; return state >> 8; };
    for (int r = 0; r < rounds; ++r) {
        const size_t seed = next() % seeds.size();
        std::vector<uint8_t> buf = seeds[seed];
        g_input = "mutation " + std::to_string(r) + " of " + names[seed];
        int edits = 1 + next() % 8;
        for (int e = 0; e < edits; ++e) {
            uint32_t kind = next() % 4;
            if (kind == 0 && !buf.empty())
                buf[next() % buf.size()] ^= uint8_t(1u << (next() % 8));
            else if (kind == 1 && !buf.empty())
                buf[next() % buf.size()] = uint8_t(next());
            else if (kind == 2)
                buf.insert(buf.begin() + (buf.empty() ? 0 : next() % buf.size()), uint8_t(next()));
            else if (!buf.empty())
                buf.resize(next() % buf.size());
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    g_input.clear();
    std::printf("replayed %zu seeds and %d mutations\n", seeds.size(), rounds);
    return 0;
}
