#pragma once
// One clock service for the whole program: 32-bit millisecond ticks that wrap, a
// performance counter with its frequency, and sleep. Tests install a FakeClock and
// advance it by hand; sleeping on the fake clock advances it instead of blocking.
#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t TickCount() = 0;          // milliseconds, wraps at 2^32
    virtual int64_t PerformanceCounter() = 0;
    virtual int64_t PerformanceFrequency() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // The processor's time-stamp counter (profiling); its rate must be calibrated.
    virtual uint64_t TimeStampCounter() = 0;
};

class SystemClock final : public Clock {
public:
    uint32_t TickCount() override;
    int64_t PerformanceCounter() override;
    int64_t PerformanceFrequency() override;
    void Sleep(uint32_t ms) override;
    uint64_t TimeStampCounter() override;
};

// Time stands still until Advance or Sleep moves it. The counter runs at 1 MHz so that
// sub-millisecond arithmetic can be tested.
class FakeClock final : public Clock {
public:
    explicit FakeClock(uint32_t startMs = 0) : m_us(int64_t(startMs) * 1000) {}
    uint32_t TickCount() override { return uint32_t(m_us.load() / 1000); }
    // Each counter read moves time on by the auto step, so busy-wait loops end.
    int64_t PerformanceCounter() override { return m_us.fetch_add(m_autoStepUs.load()); }
    int64_t PerformanceFrequency() override { return 1000000; }
    void Sleep(uint32_t ms) override { AdvanceMicroseconds(int64_t(ms) * 1000); }
    // The time-stamp counter runs at 1 MHz too.
    uint64_t TimeStampCounter() override { return uint64_t(m_us.load()); }
    void SetAutoStepMicroseconds(int64_t us) { m_autoStepUs = us; }
    void Advance(uint32_t ms) { AdvanceMicroseconds(int64_t(ms) * 1000); }
    void AdvanceMicroseconds(int64_t us) { m_us += us; }
    void SetMs(uint32_t ms) { m_us = int64_t(ms) * 1000; }

private:
    std::atomic<int64_t> m_us;
    std::atomic<int64_t> m_autoStepUs{0};
};

// The process-wide clock; null restores the system clock. The caller keeps ownership.
void SetClock(Clock* clock);
Clock& GetClock();

// Installs a clock for the lifetime of the object (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) : m_prev(&GetClock()) { SetClock(&c); }
    ~ScopedClock() { SetClock(m_prev); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_prev;
};

inline uint32_t GetTickCount() { return GetClock().TickCount(); }
inline int64_t QueryPerformanceCounter() { return GetClock().PerformanceCounter(); }
inline int64_t QueryPerformanceFrequency() { return GetClock().PerformanceFrequency(); }
inline void Sleep(uint32_t ms) { GetClock().Sleep(ms); }
inline uint64_t ReadTimeStampCounter() { return GetClock().TimeStampCounter(); }

} // namespace platform
