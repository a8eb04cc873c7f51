#pragma once
// A section profiler counting time-stamp ticks, an interval timer for the frame-rate
// display, and the framework's MT19937 generator whose seed every demo records.
#include <cstdint>
#include <string>

namespace Fw {

int64_t CalibrateCpuTicks();
int64_t GetCpuTicksPerSecond();

void StartProfiler();
void StopProfiler();
bool IsProfilerEnabled();
// Section events are only stored while profiling and processed in one batch at the stop.
// `name` must outlive the profiler run (a literal).
void ProfileBegin(const char* name);
void ProfileEnd(const char* name);
void FlushProfileRecords();
std::string GetProfilerReport();
double GetProfilerTotalMs();

// RAII section.
class ProfileSection {
public:
    explicit ProfileSection(const char* name) : m_name(name) { ProfileBegin(name); }
    ~ProfileSection() { ProfileEnd(m_name); }
    ProfileSection(const ProfileSection&) = delete;
    ProfileSection& operator=(const ProfileSection&) = delete;

private:
    const char* m_name;
};

// The interval timer: the user sets the start, MeasureIntervalMs stores the elapsed time.
extern int64_t gIntervalStart;
extern double gIntervalMs;
void MeasureIntervalMs();

void SeedRandomGenerator(uint32_t seed);
uint32_t NextRandomNumber();
// The generator's state word i (tests compare states).
uint32_t RandomGeneratorWord(int i);

} // namespace Fw
