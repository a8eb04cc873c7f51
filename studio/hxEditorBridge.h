#pragma once
// Hand-over to the external layout and animation editor: a shared library with the entry
// point "StartEditor", loaded only in editor mode and only from an explicit path (a
// setting, else the program folder), never through the loader's search path.
#include <string>

struct hxMessage;

class hxEditorBridge {
public:
    // The bus entry the editor sends its requests through, and the slot it fills with
    // its own handler of the same signature.
    using BusFn = int (*)(const hxMessage* message, int flags, const char* name);
    using StartFn = void (*)(void* window, BusFn bus, BusFn* slot);

    // The library's file name in the program folder when no setting names one.
    static constexpr const char* kLibraryName = "editor.so";

    // The path to load: the setting when it is absolute, the setting taken relative to
    // the program folder when it is relative, else the program folder's library.
    static std::string LibraryPath(const std::string& setting, const std::string& programFolder);

    // Loads the library at the (absolute) path and calls its StartEditor once. False with
    // a message when there is no such library or export; the program then goes on.
    static bool Start(const std::string& path, void* window, BusFn bus, BusFn* slot, std::string* error);

    // The setting that names the editor library ("" for the program folder's).
    static void SetLibrarySetting(const std::string& path);
    static const std::string& GetLibrarySetting();
};
