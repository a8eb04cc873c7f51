#include "sound/engine/SndResamplers.h"

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <soxr.h>

#include "sound/engine/SndConvert.h"

namespace snd {

namespace {

// Idle resamplers by kind (cleared, their filters designed), and the kinds whose last idle
// one was taken.
struct ResamplerPool {
    std::mutex lock;
    std::multimap<ResamplerKind, soxr*> idle;
    std::set<ResamplerKind> wanted;
    ~ResamplerPool() { Free(); }
    void Free()
    {
        std::lock_guard<std::mutex> guard(lock);
        for (auto& [kind, r] : idle)
            soxr_delete(r);
        idle.clear();
        wanted.clear();
    }
};

ResamplerPool& Pool()
{
    static ResamplerPool pool;
    return pool;
}

// At most this many kept of a kind, and of all kinds.
constexpr size_t kKeptPerKind = 2, kKeptTotal = 32;

soxr* MakeResampler(const ResamplerKind& k)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    soxr* r = soxr_create(k.from, k.to, k.channels, &error, &io, &q, nullptr);
    if (error && r) {
        soxr_delete(r);
        r = nullptr;
    }
    return r;
}

} // namespace

// A resampler of the kind: a kept one, else one made now.
soxr* TakeResampler(const ResamplerKind& k)
{
    ResamplerPool& pool = Pool();
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        auto it = pool.idle.find(k);
        soxr* r = nullptr;
        if (it != pool.idle.end()) {
            r = it->second;
            pool.idle.erase(it);
        }
        if (pool.idle.count(k) == 0 && pool.wanted.size() < kKeptTotal)
            pool.wanted.insert(k);
        if (r)
            return r;
    }
    return MakeResampler(k);
}

// Keeps a resampler for the next sound of its kind, cleared (its filters stay), or frees it.
void GiveResampler(const ResamplerKind& k, soxr* r)
{
    if (!r)
        return;
    ResamplerPool& pool = Pool();
    if (!soxr_clear(r)) {
        std::lock_guard<std::mutex> guard(pool.lock);
        if (pool.idle.count(k) < kKeptPerKind && pool.idle.size() < kKeptTotal) {
            pool.idle.emplace(k, r);
            pool.wanted.erase(k);
            return;
        }
    }
    soxr_delete(r);
}

} // namespace snd

using namespace snd;

void SndMakeSpareResamplers()
{
    ResamplerPool& pool = Pool();
    while (true) {
        ResamplerKind k;
        {
            std::lock_guard<std::mutex> guard(pool.lock);
            if (pool.wanted.empty())
                return;
            k = *pool.wanted.begin();
            pool.wanted.erase(pool.wanted.begin());
            if (pool.idle.count(k))
                continue;
        }
        soxr* r = MakeResampler(k);
        if (!r)
            continue;
        // libsoxr designs its filters at the first samples it converts: a spare converts a
        // little silence before it is kept.
        std::vector<float> in(size_t(kResamplerChunk) * k.channels), out(size_t(4 * kResamplerChunk) * k.channels);
        size_t read = 0, written = 0;
        soxr_process(r, in.data(), size_t(kResamplerChunk), &read, out.data(), size_t(4 * kResamplerChunk), &written);
        GiveResampler(k, r);
    }
}

void SndFreeSpareResamplers()
{
    Pool().Free();
}
