/*
 * Works out each folder from the environment anew at every call: the program's own GV_ variable
 * first, then the XDG setting where there is one, then a default. Relative settings are joined to
 * gStartFolder, fixed once at start-up. Home falls back to TempFolder when HOME is unset, so there
 * is an answer even then.
 */
#include "platform/Folders.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace platform {

namespace fs = std::filesystem;

namespace {

fs::path WorkingFolderAtStart()
{
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? fs::path("/") : p;
}

// Taken before main: the program changes its working folder during start-up, and a relative
// folder setting must name the same folder before and after.
const fs::path gStartFolder = WorkingFolderAtStart();

fs::path Absolute(const fs::path& p)
{
    // An empty path stays empty instead of becoming the start folder. Otherwise, started in
    // /home/u, "../data" gives /home/data; this works on the text alone and resolves no links.
    if (p.empty() || p.is_absolute())
        return p;
    return (gStartFolder / p).lexically_normal();
}

const char* Env(const char* name)
{
    const char* v = std::getenv(name);
    // A variable set to nothing counts as unset, so the next choice is tried.
    return (v && *v) ? v : nullptr;
}

fs::path Home()
{
    if (const char* h = Env("HOME"))
        return Absolute(h);
    return TempFolder();
}

// Reads XDG_DOCUMENTS_DIR from user-dirs.dirs ("$HOME/..." or an absolute path).
fs::path XdgDocuments()
{
    fs::path cfg = Env("XDG_CONFIG_HOME") ? fs::path(Env("XDG_CONFIG_HOME")) : Home() / ".config";
    std::ifstream in(cfg / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.rfind(key, 0) != 0)
            continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        // "$HOME/Docs" is cut at 6 to "Docs": with its slash it would be an absolute path and
        // replace Home() when joined. A bare "$HOME" is cut at 5 and leaves the home folder.
        if (v.rfind("$HOME", 0) == 0)
            return Home() / v.substr(v.size() > 5 && v[5] == '/' ? 6 : 5);
        if (!v.empty() && v[0] == '/')
            return v;
    }
    return {};
}

} // namespace

fs::path AbsoluteFromStart(const fs::path& p) { return Absolute(p); }

fs::path TempFolder()
{
    if (const char* t = Env("TMPDIR")) {
        std::error_code ec;
        fs::path p = Absolute(t);
        if (fs::is_directory(p, ec))
            return p;
    }
    return "/tmp";
}

fs::path ProgramFolder()
{
    if (const char* v = Env("GV_PROGRAM_DIR"))
        return Absolute(v);
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable link in /proc the start folder serves.
    if (ec)
        return gStartFolder;
    return exe.parent_path();
}

fs::path UserDataFolder()
{
    if (const char* v = Env("GV_USER_DATA_DIR"))
        return Absolute(v);
    if (const char* v = Env("XDG_DATA_HOME"))
        return Absolute(v);
    return Home() / ".local" / "share";
}

const char* UserDataFolderSetting()
{
    // Must test in the same order as UserDataFolder, or the setting named would not be the one
    // used. "HOME" is also the answer when HOME itself is unset.
    return Env("GV_USER_DATA_DIR") ? "GV_USER_DATA_DIR" : Env("XDG_DATA_HOME") ? "XDG_DATA_HOME" : "HOME";
}

fs::path DocumentsFolder()
{
    if (const char* v = Env("GV_DOCUMENTS_DIR"))
        return Absolute(v);
    fs::path p = XdgDocuments();
    if (!p.empty())
        return Absolute(p);
    return Home() / "Documents";
}

fs::path ConfigFolder()
{
    if (const char* v = Env("GV_CONFIG_DIR"))
        return Absolute(v);
    fs::path base = Env("XDG_CONFIG_HOME") ? Absolute(Env("XDG_CONFIG_HOME")) : Home() / ".config";
    return base / "gravenmoor";
}

} // namespace platform
