/*
 * Builds a sorted list of text lines saying which hooks, providers, callbacks, probes and switches
 * are in place, and names the code behind each. DescribeGameHooks asks the live services for their
 * state. A plain function pointer is named through the ELF symbols of the file it was loaded from,
 * any other callable through its demangled type. Numbers inside callback names are turned into
 * ranks, so that lists from separate runs can be compared. NoteGameHooksAtFirstFrame keeps the
 * result in one process-wide list, which GameHooksAtFirstFrame returns, and may also write it to a
 * file.
 */
#include "game/GameHooks.h"

#include "files/FileIndex.h"
#include "files/GrpArchive.h"
#include "files/PakInterface.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameServices.h"
#include "game/HiddenObjectGame.h"
#include "game/SaveGame.h"
#include "game/SceneCatalogue.h"
#include "game/ui/InGameMenu.h"
#include "graphics/GraphicsServices.h"
#include "app/AppGraphicsServices.h"
#include "localisation/LocTable.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/dsound/DirectSound.h"
#include "platform/Log.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowSystem.h"
#include "studio/hxCallbacks.h"
#include "studio/hxManager.h"
#include "studio/hxResourceCache.h"
#include "studio/hxWidgetResources.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <link.h>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace {

// Names as the source writes them ("TMenu::TMenu(GameApp*)::{lambda()#3}"): the same in
// every program built from this source, unlike addresses.
std::string Demangled(const char* symbol)
{
    // A name that is not mangled, such as "main", makes the call fail and is returned as it
    // stands. The text comes from malloc, hence free; on failure it is null, which free accepts.
    int status = 0;
    char* text = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    std::string name = status == 0 && text ? text : symbol;
    std::free(text);
    return name;
}

std::string NameOfType(const std::type_info& type)
{
    return Demangled(type.name());
}

// start is the address written in the file, before any load bias, so it compares only with an
// address whose bias has been taken off.
struct CodeSymbol {
    uintptr_t start = 0;
    uintptr_t size = 0;
    std::string name;
};

// The function symbols of a loaded file from its symbol table (its dynamic one when it was
// stripped), sorted by address; none when it cannot be read.
std::vector<CodeSymbol> ReadFunctionSymbols(const std::string& file)
{
    std::vector<CodeSymbol> symbols;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return symbols;
    struct stat st {};
    // Reads exactly size bytes or fails; a short read counts as failure. The second test subtracts
    // rather than adding at and size, because a damaged header could make that sum wrap round and
    // pass.
    const auto readAt = [&](void* to, uint64_t size, uint64_t at) {
        return at <= uint64_t(st.st_size) && size <= uint64_t(st.st_size) - at &&
               ::pread(fd, to, size, off_t(at)) == ssize_t(size);
    };
    Elf64_Ehdr header{};
    std::vector<Elf64_Shdr> sections;
    // fstat must come first: readAt checks against st.st_size, which is zero until then. A file
    // that is not 64-bit ELF, or has section headers of another size, leaves sections empty and so
    // gives no symbols.
    if (::fstat(fd, &st) == 0 && readAt(&header, sizeof header, 0) &&
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
        header.e_shentsize == sizeof(Elf64_Shdr)) {
        sections.resize(header.e_shnum);
        if (!readAt(sections.data(), sections.size() * sizeof(Elf64_Shdr), header.e_shoff))
            sections.clear();
    }
    // The full table is tried first, and the dynamic one only if that gave nothing, so a function
    // present in both is not listed twice.
    for (const uint32_t wanted : {uint32_t(SHT_SYMTAB), uint32_t(SHT_DYNSYM)}) {
        for (const Elf64_Shdr& table : sections) {
            // sh_link is the index of the string table that holds this table's names; it is
            // checked here because it is used as an index just below.
            if (table.sh_type != wanted || table.sh_link >= sections.size() || table.sh_entsize != sizeof(Elf64_Sym))
                continue;
            const Elf64_Shdr& strings = sections[table.sh_link];
            std::vector<Elf64_Sym> entries(table.sh_size / sizeof(Elf64_Sym));
            std::string names(strings.sh_size, '\0');
            if (!readAt(entries.data(), entries.size() * sizeof(Elf64_Sym), table.sh_offset) ||
                !readAt(names.data(), names.size(), strings.sh_offset))
                continue;
            // A value of zero marks a symbol this file only imports, with no code here to name.
            // The offset check keeps the name inside the string table, and the terminator of
            // std::string ends a name that runs to the table's last byte.
            for (const Elf64_Sym& e : entries)
                if (ELF64_ST_TYPE(e.st_info) == STT_FUNC && e.st_value && e.st_name < names.size())
                    symbols.push_back({uintptr_t(e.st_value), uintptr_t(e.st_size), names.c_str() + e.st_name});
        }
        if (!symbols.empty())
            break;
    }
    ::close(fd);
    // NameOfCode searches this list by bisection and relies on the order.
    std::sort(symbols.begin(), symbols.end(),
              [](const CodeSymbol& a, const CodeSymbol& b) { return a.start < b.start; });
    return symbols;
}

// The name of the function at an address, from the symbol table of the file it was loaded
// from: hooks that are plain function pointers have no type that tells them apart.
std::string NameOfCode(const void* address)
{
    struct Found {
        uintptr_t address;
        std::string file;
        uintptr_t bias = 0;
        bool found = false;
    } where{reinterpret_cast<uintptr_t>(address), {}};
    // Looks for the loaded segment that contains the address. Returning 1 ends the walk at the
    // first match, 0 goes on to the next file.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& w = *static_cast<Found*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                const uintptr_t from = info->dlpi_addr + segment.p_vaddr;
                if (segment.p_type == PT_LOAD && w.address >= from && w.address < from + segment.p_memsz) {
                    // The main program is reported with an empty name, so its symbols are read
                    // through /proc/self/exe.
                    w.file = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "/proc/self/exe";
                    w.bias = info->dlpi_addr;
                    w.found = true;
                    return 1;
                }
            }
            return 0;
        },
        &where);
    if (!where.found)
        return "a function outside every loaded file";
    // Each file's symbols are read once and kept for the life of the process; a file that cannot
    // be read is kept as an empty table and not tried again. The lock is held until the return,
    // since the lookup below still uses the table.
    static std::mutex mutex;
    static std::map<std::string, std::vector<CodeSymbol>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    auto table = tables.find(where.file);
    if (table == tables.end())
        table = tables.emplace(where.file, ReadFunctionSymbols(where.file)).first;
    // Back to the address as the file states it: a file loaded at 0x5000 and an address of 0x6234
    // give 0x1234.
    const uintptr_t offset = where.address - where.bias;
    const std::vector<CodeSymbol>& symbols = table->second;
    // The nearest symbol at or before the address that covers it; symbols of no size (labels)
    // are passed over.
    auto at = std::upper_bound(symbols.begin(), symbols.end(), offset,
                               [](uintptr_t where, const CodeSymbol& s) { return where < s.start; });
    // Take a function at 0x100 of size 0x40 and a label of no size at 0x120. Offset 0x130 misses
    // the label, steps past it and finds the function, which ends at 0x140. Offset 0x150 misses
    // both, and the search stops at the function because it has a size.
    while (at != symbols.begin()) {
        --at;
        if (offset < at->start + std::max<uintptr_t>(at->size, 1))
            return Demangled(at->name.c_str());
        if (at->size != 0)
            break;
    }
    return "an unnamed function";
}

// What a function object calls: the function a pointer in it names, else its type.
template <class R, class... Args>
std::string NameOfFunction(const std::function<R(Args...)>& function)
{
    // target gives a pointer only when the object holds exactly this pointer type. A lambda goes
    // on to its type name, and an empty function is named by the type void.
    if (const auto* pointer = function.template target<R (*)(Args...)>())
        return NameOfCode(reinterpret_cast<const void*>(*pointer));
    return NameOfType(function.target_type());
}

// A named callback's handler: the function it calls, else the function object's type.
std::string NameOfHandler(const ThxFunctorBase& functor)
{
    if (const void* code = functor.CalledCode())
        return NameOfCode(code);
    // Without this step every TGameFunctor would carry the same name, that of the wrapper, instead
    // of the callable inside it.
    if (const auto* gameFunctor = dynamic_cast<const TGameFunctor*>(&functor))
        return NameOfType(gameFunctor->TargetType());
    return NameOfType(typeid(functor));
}

// Names of objects made many times carry the object's number in the process
// ("3_screen\\ZoomFrame3\\...", "OnClickCallback386"), which differs between runs that
// made other objects before. Each number is shown as its rank ("#1", "#2", ...) among the
// numbers in that place of the names of one family (the names alike but for their numbers):
// the same in every run, and names that differ only in a number keep a line each.
template <class T>
std::vector<std::pair<std::string, T>> RankNumbers(const std::vector<std::pair<std::string, T>>& named)
{
    // For example "A3_B7", "A3_B9" and "A12_B7" share the family "A#_B#". The first place holds
    // {3, 12} and the second {7, 9}, so they become "A#1_B#1", "A#1_B#2" and "A#2_B#1".
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    struct Parts {
        std::string family;
        std::vector<unsigned long long> numbers;
    };
    std::vector<Parts> parts;
    for (const auto& [name, value] : named) {
        Parts p;
        for (size_t i = 0; i < name.size();) {
            if (!isDigit(name[i])) {
                p.family += name[i++];
                continue;
            }
            size_t end = i;
            unsigned long long number = 0;
            // Once the number reaches 1000000000000 further digits are skipped but still consumed,
            // so a long run of digits cannot overflow.
            for (; end < name.size() && isDigit(name[end]); ++end)
                number = number < 1000000000000ull ? number * 10 + unsigned(name[end] - '0') : number;
            p.family += '#';
            p.numbers.push_back(number);
            i = end;
        }
        parts.push_back(std::move(p));
    }
    // The numbers seen, by family and place in the name. All names must be gathered before the
    // first is ranked, as a later one may hold a smaller number.
    std::map<std::pair<std::string, size_t>, std::set<unsigned long long>> seen;
    for (const Parts& p : parts)
        for (size_t k = 0; k < p.numbers.size(); ++k)
            seen[{p.family, k}].insert(p.numbers[k]);
    std::vector<std::pair<std::string, T>> ranked;
    for (size_t n = 0; n < named.size(); ++n) {
        const Parts& p = parts[n];
        std::string name;
        size_t k = 0;
        for (char c : p.family) {
            if (c != '#') {
                name += c;
                continue;
            }
            const std::set<unsigned long long>& values = seen[{p.family, k}];
            // The set is in numeric order, so the distance from its start is the rank less one: 9
            // comes before 10, which a comparison of texts would reverse.
            name += '#' + std::to_string(std::distance(values.begin(), values.find(p.numbers[k])) + 1);
            ++k;
        }
        ranked.emplace_back(std::move(name), named[n].second);
    }
    return ranked;
}

// Nothing here sets it back: once asked for, the description stays asked for until the process
// ends.
std::atomic<bool> gWanted{false};

std::vector<std::string>& HooksAtFirstFrame()
{
    static std::vector<std::string> lines;
    return lines;
}

} // namespace

std::vector<std::string> DescribeGameHooks()
{
    std::vector<std::string> lines;
    // The line is built before installed is looked at, so the text for an absent hook is made too
    // and then dropped. Each argument must therefore stand a null or empty hook, as NameOfCode and
    // NameOfFunction do; other pointers need a check of their own.
    const auto add = [&lines](bool installed, std::string line) {
        if (installed)
            lines.push_back(std::move(line));
    };
    hxManager* m = hxManager::Get();
    add(m, "studio: widget manager");
    if (m) {
        add(m->clearWidgetsHook, "studio: hook on clearing the widgets: " +
                                     NameOfCode(reinterpret_cast<const void*>(m->clearWidgetsHook)));
        add(m->editorCallback,
            "studio: editor callback: " + NameOfCode(reinterpret_cast<const void*>(m->editorCallback)));
    }
    // The inner check is needed because the text is put together even when there is no cache.
    add(gResourceCache, "studio: resource cache, " +
                            std::to_string(gResourceCache ? gResourceCache->GetBudgetMegabytes() : 0) + " MB");
    add(gResourceCache && gResourceCache->Watch().IsRunning(), "studio: folder watch");
    // Fetched before typeid: its dynamic type is the point, and a call inside typeid reads as if unevaluated.
    const auto& widgetResources = hxGetWidgetResources();
    const auto& graphicsServices = Fw::GetGraphicsServices();
    add(true, "studio: widget resources: " + NameOfType(typeid(widgetResources)));
    add(true, "graphics: services: " + NameOfType(typeid(graphicsServices)) +
                  (&graphicsServices == &Fw::ApplicationGraphicsServices() ? ", the application's" : ""));
    // May be null, so it is tested before each use. When the index lies on the application's start
    // folder the line says so instead of giving the path, and starts from different places still
    // compare equal.
    const GameApp* app = GetGameApp();
    // Where the game's files come from: the index and the file-access interface.
    add(IsFileIndexBuilt(), std::string("files: file index on ") +
                                (app && GetFileIndexBaseFolder() == app->startFolder ? "the data folder"
                                                                                     : GetFileIndexBaseFolder()) +
                                ", " + std::to_string(GetGroupArchivePaths().size()) + " group archives");
    const PakInterface* pak = GetPakInterface();
    add(true, pak ? "files: file access: " + NameOfType(typeid(*pak)) + ", " + std::to_string(pak->PakEntryCount()) +
                        " files of pak files"
                  : std::string("files: file access: none"));
    add(true, "platform: code page " + std::to_string(int(platform::GetAnsiCodePage())));
    {
        namespace ds = platform::dsound;
        const ds::AudioBackend sound = ds::GetAudioBackend();
        add(true, std::string("sound: back end ") +
                      (sound == ds::AudioBackend::Sdl ? "sdl" : sound == ds::AudioBackend::Null ? "null" : "wav file") +
                      (ds::AudioBackendForced() ? ", forced" : ", from the surroundings"));
    }
    for (const TSceneEntry& scene : GetSceneCatalogue())
        lines.push_back("game: scene " + std::to_string(scene.state) + ": " +
                        NameOfCode(reinterpret_cast<const void*>(scene.create)));
    add(bool(THiddenObjectGame::difficultyProvider),
        "game: difficulty provider: " + NameOfFunction(THiddenObjectGame::difficultyProvider));
    add(InstalledStoryFlagReader(),
        "game: story flag reader: " + NameOfCode(reinterpret_cast<const void*>(InstalledStoryFlagReader())));
    add(bool(InstalledMapLayoutPathProvider()),
        "game: map layout provider: " + NameOfFunction(InstalledMapLayoutPathProvider()));
    lines.push_back("texts: language " + std::to_string(gLocTable.language) +
                    (gLocTable.editorMode ? ", editor mode" : "") + ", " + std::to_string(gLocTable.entries.size()) +
                    " rows");
    // Each name with the function it calls, so that two handlers of one class are told apart.
    std::vector<std::pair<std::string, const ThxFunctorBase*>> callbacks;
    // Gathered first, not written at once, because RankNumbers needs all the names together.
    for (const auto& [name, functor] : hxRegisterCallback::GetCallbackMap())
        if (functor)
            callbacks.emplace_back(name, functor);
    for (const auto& [name, functor] : RankNumbers(callbacks))
        lines.push_back("callback: " + name + ": " + NameOfHandler(*functor));

    if (app) {
        add(bool(app->stateProbe), "probe: states: " + NameOfFunction(app->stateProbe));
        add(bool(app->frameProbe), "probe: frame steps: " + NameOfFunction(app->frameProbe));
    }
    if (m) {
        add(bool(m->lookupMissProbe), "probe: widget look-ups that miss: " + NameOfFunction(m->lookupMissProbe));
        add(bool(m->labelTextProbe), "probe: label texts: " + NameOfFunction(m->labelTextProbe));
    }
    add(bool(gSaveWriteProbe), "probe: save writes: " + NameOfFunction(gSaveWriteProbe));
    add(true, std::string("surroundings: clock ") +
                  (dynamic_cast<platform::FakeClock*>(&platform::GetClock()) ? "fake" : "the system's"));
    add(true, std::string("surroundings: window back end ") +
                  (dynamic_cast<platform::HeadlessWindowBackend*>(&platform::WindowSystem::Current().GetBackend())
                       ? "headless"
                       : "sdl"));
    // The current handler is learnt by setting none and taking what the call returns. The second
    // call puts it back; without it, describing the hooks would remove the handler.
    const Fw::ExitHandler exitHandler = Fw::SetExitHandler(nullptr);
    Fw::SetExitHandler(exitHandler);
    add(exitHandler != nullptr, "surroundings: exit handler");
    add(platform::LogSinkSet(), "surroundings: log sink");
    add(true, std::string("surroundings: trace ") + (platform::TraceOutput() ? "on" : "off"));
    if (app) {
        // Written only when the switch is off, so a start with the loading thread and the instance
        // guard has neither line.
        add(!app->useLoadingThread, "surroundings: no loading thread");
        add(!app->singleInstance, "surroundings: no single-instance guard");
    }
    // The sound device's switches change what the game hears and does: a harness that sets
    // them runs another game than the program's.
    {
        namespace ds = platform::dsound;
        add(ds::ManualAdvance(), "sound: the device advanced by its caller");
        add(!ds::WavOutputPath().empty(), "sound: WAV file set by the caller");
        static const char* const kOperations[] = {"device creation", "priority level", "primary buffer",
                                                  "buffer creation", "lock", "play (lost)"};
        // The names are indexed by FailOp and must follow its order; this check catches a
        // differing count, not a changed order.
        static_assert(std::size(kOperations) == size_t(ds::FailOp::Count));
        for (size_t op = 0; op < size_t(ds::FailOp::Count); ++op)
            if (const int armed = ds::ArmedFailures(ds::FailOp(op)); armed > 0)
                lines.push_back(std::string("sound: failures armed: ") + kOperations[op] + " " + std::to_string(armed));
    }
    // Sorting makes the result independent of the order in which the lines were added, and brings
    // lines with the same prefix together.
    std::sort(lines.begin(), lines.end());
    return lines;
}

void WantGameHooksAtFirstFrame()
{
    gWanted = true;
}

bool GameHooksWantedAtFirstFrame()
{
    if (gWanted)
        return true;
    const char* file = std::getenv("GV_HOOKS_AT_FIRST_FRAME");
    // A variable that is set but empty counts as not set, here and in NoteGameHooksAtFirstFrame.
    return file && *file;
}

const std::vector<std::string>& GameHooksAtFirstFrame()
{
    // This is the shared list itself: the next first frame replaces its lines, so a caller
    // comparing two starts must copy the first.
    return HooksAtFirstFrame();
}

void NoteGameHooksAtFirstFrame()
{
    HooksAtFirstFrame() = DescribeGameHooks();
    // Looked up again because the request may have come from WantGameHooksAtFirstFrame alone; the
    // lines then stay in memory and no file is written.
    const char* file = std::getenv("GV_HOOKS_AT_FIRST_FRAME");
    if (!file || !*file)
        return;
    std::string text;
    for (const std::string& line : HooksAtFirstFrame())
        text += line + "\n";
    // A failed write is only logged: the lines stay available in memory and the caller is not
    // told.
    if (!platform::WriteFileAtomically(file, text))
        platform::LogWarning(std::string("Cannot write ") + file + ": " + platform::LastWriteError(errno) + "\n");
}
