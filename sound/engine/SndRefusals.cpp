/*
 * Logs refusals and keeps the newest lines beside a running total, which a caller can pass back
 * later to fetch those added since.
 */
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/Log.h"
#include "sound/engine/SndConvert.h"

namespace {

constexpr size_t kKeptLines = 64;

std::mutex gLock;
std::deque<std::string> gLines; // the last kKeptLines, the newest at the back
std::atomic<uint64_t> gCount{0};

} // namespace

void SndRefused(std::string line)
{
    platform::LogWarning(line + "\n");
    std::lock_guard<std::mutex> guard(gLock);
    gLines.push_back(std::move(line));
    if (gLines.size() > kKeptLines)
        gLines.pop_front();
    // Raised under the lock, so SndRefusalsSince finds count and lines in step.
    ++gCount;
}

uint64_t SndRefusalCount()
{
    return gCount.load();
}

std::vector<std::string> SndRefusalsSince(uint64_t from)
{
    std::lock_guard<std::mutex> guard(gLock);
    const uint64_t count = gCount.load();
    // A from beyond the count yields nothing instead of wrapping; at count 100, 90 gives 10 lines
    // and 0 the 64 kept.
    const uint64_t kept = std::min<uint64_t>(count - std::min(from, count), gLines.size());
    return std::vector<std::string>(gLines.end() - std::ptrdiff_t(kept), gLines.end());
}
