// libsndfile's own reading of sound files, each whole, as any program using the library reads
// it: for each file named, in turn, "read <rate> <channels> <frames>" and the float samples on
// stdout, or "refused <its words>". Run as a child under a time limit for each file: the
// library's own walk of some damaged files never returns, and the reader that starts it again
// from the next file knows which one that was by the readings written before it.
#include <sndfile.h>

#include <sys/time.h>

#include <cstdio>
#include <vector>

namespace {

void Read(const char* path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path, SFM_READ, &info);
    if (!f) {
        std::printf("refused %s\n", sf_strerror(nullptr));
        return;
    }
    if (info.channels <= 0 || info.channels > 1024) {
        std::printf("refused %d channels\n", info.channels);
        sf_close(f);
        return;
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
        return;
    }
    std::printf("read %d %d %zu\n", info.samplerate, info.channels, all.size() / size_t(info.channels));
    std::fwrite(all.data(), sizeof(float), all.size(), stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: gv_sndfile_read <file>...\n", stderr);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        // A quarter of a second of CPU time reads any test file many times over: a library
        // that has not returned by then is in a loop (SIGVTALRM ends it).
        const itimerval limit{{0, 0}, {0, 250000}};
        setitimer(ITIMER_VIRTUAL, &limit, nullptr);
        Read(argv[i]);
        std::fflush(stdout);
    }
    return 0;
}
