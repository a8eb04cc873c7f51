// The "-export" tool on 3000 and 6000 texts: scanning sources that hand them to lookups,
// filing each into the table and writing loc.xml. The texts are already in loc.xml, as in
// a real run; the time should grow in step with the number of texts.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "localisation/LocTable.h"
#include "localisation/LocTools.h"

namespace fs = std::filesystem;

namespace {

// Split so that a scan of this file does not take it for a text.
const std::string kString = std::string("LOC_GET_") + "STRING";

// A program folder and a source tree of `texts` texts, 100 per source file.
struct ExportData {
    fs::path root;
    TLocStartupOptions options;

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
        options.programFolder = (root / "data").string();
        options.sourceRoot = (root / "src").string();
        options.console = [](const std::string&) {};
        Run(); // loc.xml now holds every text
    }
    ~ExportData()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    bool Run()
    {
        gLocTable.entries.clear();
        gLocTable.sections.clear();
        gLocTable.Touch();
        return LocStartUp("game.exe -export", options) == std::optional<int>(0);
    }
};

void BM_ExportTool(benchmark::State& state)
{
    ExportData data(int(state.range(0)));
    for (auto _ : state)
        if (!data.Run())
            state.SkipWithError("the export failed");
    if (gLocTable.entries.size() != size_t(state.range(0)))
        state.SkipWithError("not every text was filed");
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    gLocTable.entries.clear();
    gLocTable.Touch();
}
BENCHMARK(BM_ExportTool)->Arg(3000)->Arg(6000)->ArgName("texts")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
