// Loading a 6000-row format-3 translation workbook into the table, beside expat parsing the
// same bytes with handlers that only look at the cell texts (the bare parse).
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#ifdef GV_HAVE_EXPAT
#include <expat.h>
#endif

#include "localisation/LocTable.h"
#include "localisation/LocWorkbook.h"

namespace {

// Both the number of rows written and the number the load is checked against.
constexpr int kRows = 6000;

// Uses the global table as scratch space on the first call, replacing its sections and leaving its
// entries empty; later calls return the same text and touch nothing. Each benchmark fetches it
// before its timed loop, so building it is never measured.
const std::string& Workbook()
{
    static const std::string text = [] {
        gLocTable.entries.clear();
        gLocTable.sections.clear();
        LocRegisterGameSections();
        gLocTable.workbookFormat = 3;
        for (int i = 0; i < kRows; ++i) {
            TLocEntry e;
            e[kLocColKey] = "Text number " + std::to_string(i) + ", which the player reads somewhere!";
            e[kLocColEnglish] = e[kLocColKey];
            // Single bytes above 0x7F, not UTF-8. The character after such an escape must not be a
            // hex digit, or it would be read as part of it.
            e[2] = "\xD2\xE5\xEA\xF1\xF2 " + std::to_string(i);
            e[3] = "Text Nummer " + std::to_string(i) + ", den der Spieler liest \x85";
            e[4] = "Le texte num\xE9ro " + std::to_string(i);
            // Sixty rows share a section name: rows 0 to 59 get screen_0_msg and row 5999 gets
            // screen_99_msg, a hundred names in all.
            e[kLocColSection] = "screen_" + std::to_string(i / 60) + "_msg";
            gLocTable.entries.push_back(e);
        }
        gLocTable.Touch();
        std::string t = WorkbookText();
        gLocTable.entries.clear();
        gLocTable.Touch();
        return t;
    }();
    return text;
}

void BM_LoadLocWorkbook(benchmark::State& state)
{
    const std::string& bytes = Workbook();
    gLocTable.workbookFormat = 3;
    for (auto _ : state) {
        // Each pass loads into an empty table, so rows cannot pile up from one pass to the next.
        gLocTable.entries.clear();
        LoadLocWorkbookBytes(bytes);
        benchmark::DoNotOptimize(gLocTable.entries.size());
    }
    // Checked once after the loop, outside the timing, on what the last pass left.
    if (gLocTable.entries.size() != size_t(kRows))
        state.SkipWithError("workbook did not load");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    gLocTable.entries.clear();
    gLocTable.Touch();
}
BENCHMARK(BM_LoadLocWorkbook)->Unit(benchmark::kMillisecond);

// The document parse alone, in the XML library the workbook reader is built on.
void BM_TinyXmlParse(benchmark::State& state)
{
    const std::string& bytes = Workbook();
    // The setting is global to TinyXML, so it is put back afterwards for whatever parses next.
    const bool programSetting = TiXmlBase::IsWhiteSpaceCondensed();
    TiXmlBase::SetCondenseWhiteSpace(state.range(0) != 0);
    for (auto _ : state) {
        TiXmlDocument doc;
        doc.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
        benchmark::DoNotOptimize(doc.FirstChildElement("Workbook"));
    }
    TiXmlBase::SetCondenseWhiteSpace(programSetting);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_TinyXmlParse)->Arg(0)->Arg(1)->ArgName("condense")->Unit(benchmark::kMillisecond);

#ifdef GV_HAVE_EXPAT
struct ExpatCount {
    size_t elements = 0;
    size_t textBytes = 0;
};

void BM_ExpatParse(benchmark::State& state)
{
    const std::string& bytes = Workbook();
    for (auto _ : state) {
        ExpatCount count;
        // A parser that has finished a document cannot take another without a reset, so each pass
        // makes its own, and that cost is part of the time.
        XML_Parser p = XML_ParserCreate(nullptr);
        XML_SetUserData(p, &count);
        XML_SetElementHandler(
            p, [](void* u, const XML_Char*, const XML_Char**) { ++static_cast<ExpatCount*>(u)->elements; },
            [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(p, [](void* u, const XML_Char*, int len) {
            // Expat may hand over one cell's text in several pieces, so the lengths are added up.
            static_cast<ExpatCount*>(u)->textBytes += size_t(len);
        });
        if (XML_Parse(p, bytes.data(), int(bytes.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        // Reached after a failed parse too, since SkipWithError does not leave the function.
        XML_ParserFree(p);
        benchmark::DoNotOptimize(count.elements);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ExpatParse)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
