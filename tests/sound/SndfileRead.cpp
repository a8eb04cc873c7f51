// libsndfile's own reading of a sound file, whole, as any program using the library reads it:
// "read <rate> <channels> <frames>" and the float samples on stdout, or "refused <its words>".
// Run as a child under a time limit: the library's own walk of some damaged files never
// returns.
#include <sndfile.h>

#include <sys/time.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: gv_sndfile_read <file>\n", stderr);
        return 2;
    }
    // A quarter of a second of CPU time reads any test file many times over: a library that
    // has not returned by then is in a loop (SIGVTALRM ends it).
    const itimerval limit{{0, 0}, {0, 250000}};
    setitimer(ITIMER_VIRTUAL, &limit, nullptr);
    SF_INFO info{};
    SNDFILE* f = sf_open(argv[1], SFM_READ, &info);
    if (!f) {
        std::printf("refused %s\n", sf_strerror(nullptr));
        return 0;
    }
    if (info.channels <= 0 || info.channels > 1024) {
        std::printf("refused %d channels\n", info.channels);
        return 0;
    }
    std::vector<float> all, block(size_t(info.channels) * 4096);
    for (sf_count_t n; (n = sf_readf_float(f, block.data(), 4096)) > 0;) {
        all.insert(all.end(), block.begin(), block.begin() + n * info.channels);
        if (all.size() > (size_t(256) << 20)) // more than any test file: a loop in the library
            break;
    }
    const int error = sf_error(f);
    sf_close(f);
    if (error != SF_ERR_NO_ERROR && all.empty()) {
        std::printf("refused %s\n", sf_error_number(error));
        return 0;
    }
    std::printf("read %d %d %zu\n", info.samplerate, info.channels, all.size() / size_t(info.channels));
    std::fwrite(all.data(), sizeof(float), all.size(), stdout);
    return 0;
}
