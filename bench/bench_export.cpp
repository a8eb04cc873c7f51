// The work of the "-export" tool on 3000 and 6000 texts, after start-up: scanning sources
// that hand the texts to lookups, filing each into the table, dropping unused entries and
// writing loc.xml. Once into an empty table (every text new) and once into a table that
// already holds them all (a real run after the first); both should grow in step with the
// number of texts. The document is megabytes: where the allocator hands such blocks back to
// the system after each run, page faults add a cost that grows faster (run with
// GLIBC_TUNABLES=glibc.malloc.mmap_threshold=67108864 to see the program's own share).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "localisation/LocScan.h"
#include "localisation/LocTable.h"
#include "localisation/LocWorkbook.h"

namespace fs = std::filesystem;

namespace {

// Split so that a scan of this file does not take it for a text.
const std::string kString = std::string("LOC_GET_") + "STRING";

// A data folder and a source tree of `texts` texts, 100 per source file.
struct ExportData {
    fs::path root;

    explicit ExportData(int texts)
    {
        root = fs::temp_directory_path() / ("gv_bench_export_" + std::to_string(::getpid()) + "_" + std::to_string(texts));
        fs::create_directories(root / "src");
        fs::create_directories(root / "data" / "screen");
        for (int file = 0; file * 100 < texts; ++file) {
            std::ofstream out(root / "src" / ("Screen_" + std::to_string(file) + ".cpp"));
            for (int i = file * 100; i < texts && i < (file + 1) * 100; ++i)
                out << "    ShowText(" << kString << "(\"Text number " << i << ", which the player reads somewhere!\"));\n";
        }
        LocSetScanDataFolder((root / "data").string() + "/");
    }
    ~ExportData()
    {
        LocSetScanDataFolder({});
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The steps of "-export" once the table is loaded.
    bool Export()
    {
        LocClearUsageMarks();
        ScanSourceFolder((root / "src").string() + "/");
        ScanScreenFolder((root / "data" / "screen").string() + "/");
        LocRemoveUnusedEntries();
        return ExportWorkbook((root / "data" / "loc.xml").string());
    }
};

void BM_ExportScanAndWrite(benchmark::State& state)
{
    const int texts = int(state.range(0));
    ExportData data(texts);
    gLocTable.workbookFormat = 3;
    gLocTable.sections.clear();
    LocRegisterGameSections();
    gLocTable.entries.clear();
    gLocTable.Touch();
    if (state.range(1))
        data.Export();
    const std::vector<TLocEntry> start = gLocTable.entries;
    for (auto _ : state) {
        state.PauseTiming();
        gLocTable.entries = start;
        gLocTable.Touch();
        state.ResumeTiming();
        if (!data.Export())
            state.SkipWithError("loc.xml was not written");
    }
    if (gLocTable.entries.size() != size_t(texts))
        state.SkipWithError("not every text was filed");
    state.SetItemsProcessed(int64_t(state.iterations()) * texts);
    gLocTable.entries.clear();
    gLocTable.sections.clear();
    gLocTable.Touch();
}
BENCHMARK(BM_ExportScanAndWrite)
    ->ArgsProduct({{3000, 6000}, {0, 1}})
    ->ArgNames({"texts", "known"})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
