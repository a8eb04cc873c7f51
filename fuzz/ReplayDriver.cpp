// Stand-in for libFuzzer when the compiler has none (ReplayDriver.h).
#include "ReplayDriver.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The input being run, for a target that names it in a report (GvReplayInputName).
std::string g_input;

// One input in a process of its own: "" when it passed, else how its process ended.
std::string RunAlone(const std::vector<uint8_t>& input)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return "no process could be made for it";
    if (child == 0) {
        LLVMFuzzerTestOneInput(input.data(), input.size());
        std::fflush(nullptr);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // What the input's process started and left at its end (a target's clean-up after a crash,
    // which ends once its process has) comes to the driver, a child subreaper: it is waited
    // for to its end, so nothing of one input outlives it.
    for (;;) {
        const pid_t left = ::waitpid(-1, nullptr, 0);
        if (left < 0 && errno != EINTR)
            break;
    }
    if (WIFSIGNALED(status))
        return std::string("ended by signal ") + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
               ")";
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "ended with code " + std::to_string(WEXITSTATUS(status));
    return {};
}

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
    bool each = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-rounds=", 8) == 0) {
            rounds = std::atoi(argv[i] + 8);
            continue;
        }
        if (std::strcmp(argv[i], "-each") == 0) {
            each = true;
            continue;
        }
        std::filesystem::path p(argv[i]);
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(p, ec)) {
            for (auto& e : std::filesystem::directory_iterator(p))
                files.push_back(e.path());
            std::sort(files.begin(), files.end());
        } else if (std::filesystem::is_regular_file(p, ec)) {
            files.push_back(p);
        }
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            names.push_back(f.string());
        }
    }
    if (seeds.empty()) {
        seeds.emplace_back();
        names.emplace_back("(the empty input)");
    }
    if (each) {
        // Every input, each in a process of its own: a failure is named and the rest still run.
#ifdef __linux__
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
        size_t failed = 0;
        for (size_t i = 0; i < seeds.size(); ++i) {
            g_input = names[i];
            if (const std::string how = RunAlone(seeds[i]); !how.empty()) {
                ++failed;
                std::fprintf(stderr, "replay: %s failed: %s\n", names[i].c_str(), how.c_str());
            }
        }
        g_input.clear();
        std::printf("replayed %zu inputs each alone: %zu failed\n", seeds.size(), failed);
        return failed ? 1 : 0;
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
