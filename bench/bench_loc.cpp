// Text lookups in a 6000-entry table (early hit, late hit, miss, common section) beside
// GNU gettext's dgettext on a catalogue of the same texts, written here as a .mo file.
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <libintl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "localisation/LocTable.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 6000;
const char kDomain[] = "gvbenchloc";

// The keys share their first twelve characters and their ending and differ only in the number, so
// a comparison cannot settle at the first letter.
std::string Key(int i) { return "Text number " + std::to_string(i) + ", which the player reads somewhere!"; }
std::string Translation(int i) { return "Text Nummer " + std::to_string(i) + ", den der Spieler irgendwo liest!"; }
// Sixty entries to a section, so entry 119 falls in screen_1_msg and the table has sections 0 to
// 99.
std::string Section(int i) { return "screen_" + std::to_string(i / 60) + "_msg"; }

// Has to give the same value as gettext's own hash, or lookups would probe the wrong slots. Each
// byte shifts the sum by four bits, so "ab" gives 0x61 * 16 + 0x62 = 0x672.
uint32_t HashPjw(const std::string& s)
{
    uint32_t h = 0;
    for (unsigned char c : s) {
        h = (h << 4) + c;
        // Bits that reach the top four places are folded into bits 4 to 7 and then cleared, which
        // keeps the hash below 2^28 and the next shift free of loss.
        const uint32_t g = h & 0xF0000000u;
        if (g) {
            h ^= g >> 24;
            h ^= g;
        }
    }
    return h;
}

// Trial division up to the square root. It answers false for 2 as well, which does not matter
// here: the sizes tried start at 3.
bool IsPrime(uint32_t n)
{
    for (uint32_t d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return n > 2;
}

// A GNU .mo catalogue with its hash table, as msgfmt writes one.
void WriteMo(const fs::path& file, std::vector<std::pair<std::string, std::string>> msgs)
{
    // The format wants the originals in sorted order, as a reader may search them by halves. The
    // list is taken by value, so the caller's order stays.
    std::sort(msgs.begin(), msgs.end());
    const uint32_t n = uint32_t(msgs.size());
    // About a third more slots than messages keeps probe runs short. For 6000 messages the search
    // starts at 8003, which is 53 * 151, and stops at the prime 8009.
    uint32_t hashSize = n * 4 / 3 + 3;
    while (!IsPrime(hashSize))
        ++hashSize;
    // The header is seven 4-byte words, 28 bytes, and each string has an 8-byte length and offset
    // pair. With 6000 messages the tables start at 28, 48028 and 96028, and the strings at 128064.
    const uint32_t origOff = 28, transOff = origOff + 8 * n, hashOff = transOff + 8 * n;
    uint32_t strOff = hashOff + 4 * hashSize;
    std::vector<uint32_t> head = {0x950412de, 0, n, origOff, transOff, hashSize, hashOff};
    std::vector<uint32_t> orig, trans, hash(hashSize, 0);
    std::string strings;
    for (const auto& m : msgs) {
        // The length leaves out the closing zero byte, but that byte is stored, because dgettext
        // hands out plain C strings.
        orig.push_back(uint32_t(m.first.size()));
        orig.push_back(strOff + uint32_t(strings.size()));
        strings += m.first + '\0';
    }
    for (const auto& m : msgs) {
        trans.push_back(uint32_t(m.second.size()));
        trans.push_back(strOff + uint32_t(strings.size()));
        strings += m.second + '\0';
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t h = HashPjw(msgs[i].first);
        uint32_t idx = h % hashSize;
        // The step lies between 1 and hashSize - 2. With a prime size it visits each slot in turn,
        // and as there are more slots than messages the loop finds a free one.
        const uint32_t incr = 1 + h % (hashSize - 2);
        // Adds the step modulo the size: with 8009 slots, index 8000 and step 20 give 8000 - 7989
        // = 11.
        while (hash[idx] != 0)
            idx = idx >= hashSize - incr ? idx - (hashSize - incr) : idx + incr;
        // Slots hold the message number plus one, since 0 marks an empty slot.
        hash[idx] = i + 1;
    }
    std::ofstream out(file, std::ios::binary);
    // The write order must follow the offsets computed above: header, originals, translations,
    // hash table, then the strings.
    for (const auto* v : {&head, &orig, &trans, &hash})
        out.write(reinterpret_cast<const char*>(v->data()), std::streamsize(v->size() * 4));
    out.write(strings.data(), std::streamsize(strings.size()));
}

struct Fixture {
    fs::path dir;
    bool gettextReady = false;

    Fixture()
    {
        gLocTable.entries.clear();
        std::vector<std::pair<std::string, std::string>> msgs;
        for (int i = 0; i < kEntries; ++i) {
            TLocEntry e;
            e[kLocColKey] = Key(i);
            e[kLocColEnglish] = Key(i);
            e[3] = Translation(i);
            e[kLocColSection] = Section(i);
            gLocTable.entries.push_back(e);
            msgs.emplace_back(Key(i), Translation(i));
        }
        gLocTable.Touch();
        gLocTable.language = 2;

        dir = fs::temp_directory_path() / ("gv-bench-loc-" + std::to_string(::getpid()));
        // The catalogue is stored under both spellings of the locale name, as either may be the
        // one that setlocale accepts below.
        fs::create_directories(dir / "C.utf8" / "LC_MESSAGES");
        fs::create_directories(dir / "C.UTF-8" / "LC_MESSAGES");
        WriteMo(dir / "C.utf8" / "LC_MESSAGES" / (std::string(kDomain) + ".mo"), msgs);
        fs::copy_file(dir / "C.utf8" / "LC_MESSAGES" / (std::string(kDomain) + ".mo"),
                      dir / "C.UTF-8" / "LC_MESSAGES" / (std::string(kDomain) + ".mo"));
        // A locale has to be set first: in the plain C locale gettext returns texts untranslated.
        if (std::setlocale(LC_ALL, "C.UTF-8") || std::setlocale(LC_ALL, "C.utf8")) {
            bindtextdomain(kDomain, dir.c_str());
            const std::string k = Key(7);
            // dgettext returns its argument when it finds nothing, so only a comparison with the
            // translation proves that the catalogue was loaded.
            gettextReady = std::strcmp(dgettext(kDomain, k.c_str()), Translation(7).c_str()) == 0;
        }
    }
    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Fixture& Fix()
{
    static Fixture f;
    return f;
}

void BM_LocGet(benchmark::State& state)
{
    Fix();
    // A negative argument stands for the miss: a text outside the table with a section that does
    // exist.
    const int which = int(state.range(0));
    const std::string text = which < 0 ? std::string("A text that no table holds at all") : Key(which);
    const std::string section = which < 0 ? std::string("screen_1_msg") : Section(which);
    for (auto _ : state)
        benchmark::DoNotOptimize(LocGet(text, section));
}
// Entry 10 is the early hit, entry 5990 the late one.
BENCHMARK(BM_LocGet)->Arg(10)->Arg(kEntries - 10)->Arg(-1)->ArgName("entry");

void BM_LocGetCommon(benchmark::State& state)
{
    Fix();
    const std::string text = Key(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(LocGetCommon(text));
}
BENCHMARK(BM_LocGetCommon)->Arg(10)->Arg(kEntries - 10)->ArgName("entry");

void BM_Dgettext(benchmark::State& state)
{
    // Without a loaded catalogue the loop would time the untranslated fallback and look like a
    // result.
    if (!Fix().gettextReady) {
        state.SkipWithError("gettext did not load the catalogue (no C.UTF-8 locale?)");
        return;
    }
    const int which = int(state.range(0));
    const std::string text = which < 0 ? std::string("A text that no table holds at all") : Key(which);
    for (auto _ : state)
        benchmark::DoNotOptimize(dgettext(kDomain, text.c_str()));
}
BENCHMARK(BM_Dgettext)->Arg(10)->Arg(kEntries - 10)->Arg(-1)->ArgName("entry");

// Every key in turn, so no lookup repeats the one before it.
void BM_LocGetEveryKey(benchmark::State& state)
{
    Fix();
    std::vector<std::pair<std::string, std::string>> keys;
    // Keys and sections are built ahead of the loop, so making the strings is not timed.
    for (int i = 0; i < kEntries; ++i)
        keys.emplace_back(Key(i), Section(i));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LocGet(keys[i].first, keys[i].second));
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_LocGetEveryKey);

void BM_DgettextEveryKey(benchmark::State& state)
{
    if (!Fix().gettextReady) {
        state.SkipWithError("gettext did not load the catalogue");
        return;
    }
    std::vector<std::string> keys;
    for (int i = 0; i < kEntries; ++i)
        keys.push_back(Key(i));
    // Wraps from 5999 back to 0, as the library may run more passes than there are keys.
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dgettext(kDomain, keys[i].c_str()));
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_DgettextEveryKey);

// The same lookups with the copy of the result the caller of dgettext makes to keep it.
void BM_DgettextKeptAsString(benchmark::State& state)
{
    if (!Fix().gettextReady) {
        state.SkipWithError("gettext did not load the catalogue");
        return;
    }
    const std::string text = Key(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(std::string(dgettext(kDomain, text.c_str())));
}
BENCHMARK(BM_DgettextKeptAsString)->Arg(kEntries - 10)->ArgName("entry");

} // namespace

BENCHMARK_MAIN();
