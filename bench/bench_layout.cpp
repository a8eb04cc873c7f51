// Layout loading (cold, from the document cache, beside TinyXML's bare parse of the same
// file) and the studio bus (property messages to named widgets).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <tinyxml.h>

#include "app/Widget.h"
#include "files/FileIndex.h"
#include "platform/Log.h"
#include "studio/hxManager.h"

namespace {

namespace fs = std::filesystem;

// Names the file that Fixture writes as screen/bench/layout.xml under its folder; the two have to
// match.
const char* kLayout = "screen\\bench\\layout.xml";

// The Screen element counts as one of the widgets and the loop starts at 1, so LayoutText(500)
// holds Screen and W1 to W499. LoadLoop checks for that total.
std::string LayoutText(int widgets)
{
    std::ostringstream s;
    s << "<?xml version=\"1.0\" ?>\n<WidgetLayout version=\"1\">\n";
    s << "  <Widget class=\"Screen\" name=\"Screen\" editorHidden=\"0\" editorFrozen=\"0\">\n"
         "    <Color value=\"0xff000000\" />\n    <Layer0Width value=\"2048\" />\n  </Widget>\n";
    for (int i = 1; i < widgets; ++i) {
        s << "  <Widget class=\"Bitmap\" name=\"W" << i << "\" editorHidden=\"0\" editorFrozen=\"0\">\n";
        // The remainders spread the widgets over positions, depths and layers: W250 gets Top and
        // Left 250, zOrder 250 % 7 = 5 and Layer 250 % 14 = 12.
        s << "    <Top value=\"" << (i % 700) << ".000000\" />\n";
        s << "    <Left value=\"" << (i % 1000) << ".000000\" />\n";
        s << "    <Width value=\"100\" />\n    <Height value=\"80\" />\n    <zOrder value=\"" << i % 7 << "\" />\n";
        s << "    <Color value=\"0xffffffff\" />\n    <Image value=\"pics\\image" << i << "\" />\n";
        s << "    <Visible value=\"1\" />\n    <Layer value=\"" << i % 14 << "\" />\n";
        s << "    <OnClickCallback value=\"Click" << i << "\" />\n    <Scale value=\"1.00000\" />\n";
        s << "  </Widget>\n";
    }
    s << "</WidgetLayout>\n";
    return s.str();
}

// Set-up runs from the file on disk to the index, the manager and the Screen widget; the
// destructor undoes these in the reverse order.
struct Fixture {
    Fixture()
    {
        platform::SetLogSink([](std::string_view) {});
        folder = fs::temp_directory_path() / ("gv_bench_layout_" + std::to_string(getpid()));
        fs::create_directories(folder / "screen" / "bench");
        text = LayoutText(500);
        std::ofstream(folder / "screen" / "bench" / "layout.xml") << text;
        BuildFileIndex(folder.string());
        hxInit(nullptr, false);
        // As in the game: one "Screen" for the whole run, inside the widget tree.
        hxManager::Get()->CreateWidget("Screen", "Screen", nullptr, "");
        root.AddChild(hxManager::Get()->FindWidget("Screen")->GetFwWidget());
        // Bare parse time of the same text, for the ratio.
        const auto t0 = std::chrono::steady_clock::now();
        // The mean of twenty parses evens out jitter. Each document is also destroyed inside the
        // timed stretch.
        for (int i = 0; i < 20; ++i) {
            TiXmlDocument doc;
            doc.Parse(text.c_str());
        }
        parseSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 20;
    }
    ~Fixture()
    {
        // root is a member and outlives this body, so the Screen is detached from it before
        // hxShutdown takes the manager down.
        root.RemoveChild(hxManager::Get()->FindWidget("Screen")->GetFwWidget());
        hxShutdown();
        FreeFileIndex();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    Fw::Widget root;
    fs::path folder;
    std::string text;
    double parseSeconds = 0;
};

Fixture& F()
{
    static Fixture f;
    return f;
}

void Reset(hxManager& m)
{
    m.ClearWidgets();
}

void LoadLoop(benchmark::State& state, bool cold)
{
    // F() comes before hxManager::Get(), because the first call builds the fixture and with it
    // runs hxInit.
    Fixture& f = F();
    hxManager& m = *hxManager::Get();
    m.SetEditorMode(cold); // editor mode reads the file afresh every time
    double loadSeconds = 0;
    for (auto _ : state) {
        // A stopwatch of its own beside the library's timer, since the ratio below needs the
        // summed load time inside this function.
        const auto t0 = std::chrono::steady_clock::now();
        bool ok = m.LoadLayout(kLayout, true);
        loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();
        if (!ok || m.GetWidgets().size() != 500)
            state.SkipWithError("layout did not load");
        // Unloading happens off the timer, and gives the next pass's count a fresh start.
        Reset(m);
        state.ResumeTiming();
    }
    // The manager is shared by the benchmarks, so the mode must not leak into the next one.
    m.SetEditorMode(false);
    // Mean load time over mean parse time: 6 ms against 2 ms shows as 3.
    state.counters["x_bare_parse"] = loadSeconds / double(state.iterations()) / f.parseSeconds;
}

void BM_LayoutLoadCold(benchmark::State& state)
{
    LoadLoop(state, true);
}
BENCHMARK(BM_LayoutLoadCold)->Unit(benchmark::kMillisecond);

void BM_LayoutLoadCached(benchmark::State& state)
{
    LoadLoop(state, false);
}
BENCHMARK(BM_LayoutLoadCached)->Unit(benchmark::kMillisecond);

void BM_TinyXmlBareParse(benchmark::State& state)
{
    // The text is parsed from memory, so no file reading is in this figure.
    Fixture& f = F();
    for (auto _ : state) {
        TiXmlDocument doc;
        doc.Parse(f.text.c_str());
        benchmark::DoNotOptimize(doc.RootElement());
    }
}
BENCHMARK(BM_TinyXmlBareParse)->Unit(benchmark::kMillisecond);

// One frame: 200 property messages to named widgets among 1000.
void BM_BusFrame(benchmark::State& state)
{
    // Called only for its effect: the first call starts the manager used on the next line.
    F();
    hxManager& m = *hxManager::Get();
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        names.push_back("B" + std::to_string(i));
        m.CreateWidget("Bitmap", names.back().c_str(), nullptr, "");
    }
    // The messages are written once ahead of the loop, so the timing covers sending and handling,
    // not building them.
    std::vector<hxMessageWriter> messages;
    for (int i = 0; i < 200; ++i) {
        static const char* values[] = {"0.25000", "0.50000", "0.75000"};
        messages.push_back(hxMessageWriter(kMsgSetProperty).PutText("AnimScale").PutText(values[i % 3]).Put(1));
    }
    for (auto _ : state) {
        // 37 and 1000 share no factor, so the 200 targets are all different and scattered through
        // the names: 0, 37, 74, and at i = 28 the index wraps to 36.
        for (int i = 0; i < 200; ++i)
            m.SendMessage(messages[size_t(i)].Get(), kBusNamed, names[size_t(i * 37 % 1000)].c_str());
    }
    // Clears the thousand widgets, which would otherwise upset the count of 500 in a layout run
    // that follows.
    Reset(m);
}
BENCHMARK(BM_BusFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
