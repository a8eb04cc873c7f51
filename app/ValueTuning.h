#pragma once
// Developer value tuning: a constant written in a source file as M(value) can be changed
// while the program runs by editing the source and pressing Alt+R during a demo. Every
// tuned value registers its site (source file, ordering number, line) with a storage
// record the first time it is used; re-reading the sources finds the M( occurrences line
// by line, parses the literal written there and stores it in the record, from which the
// site takes its value from then on. Nothing patches the program or writes the sources.
#include <cstdint>
#include <map>
#include <string>

namespace Fw {

struct ModValRecord {
    bool valid = false;
    int intValue = 0;
    double realValue = 0.0;
    std::string textValue;
};

struct ModValSite {
    int line = 0;
    ModValRecord* record = nullptr;
};

struct ModValFile {
    bool used = false;
    std::map<int, ModValSite> sites; // by ordering number
};

using ModValRegistry = std::map<std::string, ModValFile>;

// The registry of sites by source file (created on first use).
ModValRegistry& GetModValRegistry();
// Identifiers that an integer value may name instead of a number.
std::map<std::string, int>& GetModValConstants();

// Removes the trailing "n,m" of a tag text; false when the text does not end in two
// numbers separated by a comma behind a non-digit.
bool SplitModValNumbers(std::string& text, int* n, int* m);

// The run-time entry of a site's first use: registers (file, n, line), marks the file as
// used and returns the site's record, which lives for the rest of the run. A site that
// registers again gets the record it had.
ModValRecord& RegisterModValUse(const std::string& file, int n, int line);
// The same for a tag text: the path followed directly by "n,m"; null when malformed.
ModValRecord* RegisterModValUse(const std::string& tagText);

bool ParseModValInt(const std::string& text, int& value);
bool ParseModValDouble(double& value, const std::string& text);
bool ParseModValString(std::string& value, const std::string& text);

// Re-reads every source file with used values; true when values were re-read and some
// file changed since the last check. Errors and the no-change warning are shown in
// message boxes.
bool ReparseModValues();

// Forgets every registered site and the last check time; records already handed out stay
// valid (their sites keep them).
void ResetModValRegistry();

// The value a site yields: the stored one once a re-read gave it, else the compiled one.
inline int ModValValue(const ModValRecord& r, int v) { return r.valid ? r.intValue : v; }
inline double ModValValue(const ModValRecord& r, double v) { return r.valid ? r.realValue : v; }
inline float ModValValue(const ModValRecord& r, float v) { return r.valid ? float(r.realValue) : v; }
inline const char* ModValValue(const ModValRecord& r, const char* v) { return r.valid ? r.textValue.c_str() : v; }

} // namespace Fw

// One tuning site: its record is bound the first time the expression runs.
#define GV_MODVAL_SITE(v)                                                                                  \
    ([&]() {                                                                                               \
        static ::Fw::ModValRecord& gvModValRecord = ::Fw::RegisterModValUse(__FILE__, __COUNTER__, __LINE__); \
        return ::Fw::ModValValue(gvModValRecord, (v));                                                     \
    }())
