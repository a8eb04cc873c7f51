#include "platform/Folders.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

const char* Env(const char* name)
{
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

fs::path Home()
{
    if (const char* h = Env("HOME"))
        return h;
    return fs::temp_directory_path();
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
        if (v.rfind("$HOME", 0) == 0)
            return Home() / v.substr(v.size() > 5 && v[5] == '/' ? 6 : 5);
        if (!v.empty() && v[0] == '/')
            return v;
    }
    return {};
}

} // namespace

fs::path ProgramFolder()
{
    if (const char* v = Env("GV_PROGRAM_DIR"))
        return v;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path();
    return exe.parent_path();
}

fs::path UserDataFolder()
{
    if (const char* v = Env("GV_USER_DATA_DIR"))
        return v;
    if (const char* v = Env("XDG_DATA_HOME"))
        return v;
    return Home() / ".local" / "share";
}

fs::path DocumentsFolder()
{
    if (const char* v = Env("GV_DOCUMENTS_DIR"))
        return v;
    fs::path p = XdgDocuments();
    if (!p.empty())
        return p;
    return Home() / "Documents";
}

fs::path ConfigFolder()
{
    if (const char* v = Env("GV_CONFIG_DIR"))
        return v;
    fs::path base = Env("XDG_CONFIG_HOME") ? fs::path(Env("XDG_CONFIG_HOME")) : Home() / ".config";
    return base / "gravenmoor";
}

fs::path RuntimeFolder()
{
    if (const char* v = Env("GV_RUNTIME_DIR"))
        return v;
    if (const char* v = Env("XDG_RUNTIME_DIR"))
        return v;
    return fs::temp_directory_path();
}

} // namespace platform
