/*
 * Finds the editor library, loads it and passes control to its entry point. LibraryPath turns the
 * stored setting into a path, which Start then checks, loads and calls; failures come back as
 * false with a text, if the caller passed a string for it.
 */
#include "studio/hxEditorBridge.h"

#include <dlfcn.h>

#include <filesystem>

namespace {
std::string gLibrarySetting;
}

void hxEditorBridge::SetLibrarySetting(const std::string& path)
{
    gLibrarySetting = path;
}

const std::string& hxEditorBridge::GetLibrarySetting()
{
    return gLibrarySetting;
}

std::string hxEditorBridge::LibraryPath(const std::string& setting, const std::string& programFolder)
{
    namespace fs = std::filesystem;
    if (!setting.empty()) {
        const fs::path p(setting);
        if (p.is_absolute())
            return p.lexically_normal().string();
        // Normalising works on the text alone and does not check that the file exists.
        return (fs::path(programFolder) / p).lexically_normal().string();
    }
    return (fs::path(programFolder) / kLibraryName).lexically_normal().string();
}

bool hxEditorBridge::Start(const std::string& path, void* window, BusFn bus, BusFn* slot, std::string* error)
{
    // A name without a folder would make dlopen search the library path.
    if (path.empty() || !std::filesystem::path(path).is_absolute()) {
        if (error)
            *error = "editor library path is not absolute: \"" + path + "\"";
        return false;
    }
    // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps
    // the library's symbols from resolving those of libraries loaded afterwards.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        if (error)
            *error = std::string("editor not available: ") + dlerror();
        return false;
    }
    void* entry = dlsym(library, "StartEditor");
    if (!entry) {
        if (error)
            *error = "editor library has no StartEditor: \"" + path + "\"";
        dlclose(library);
        return false;
    }
    // The editor stays loaded for the rest of the process: it owns the callback in the slot.
    reinterpret_cast<StartFn>(entry)(window, bus, slot);
    return true;
}
