#include "platform/Registry.h"
#include "platform/FileRead.h"

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/StringCase.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

struct RegKey {
    std::string path;  // upper-cased, backslash separated; empty for the root
    uint32_t access = 0;
};

namespace {

RegKey gCurrentUser{"", KEY_ALL_ACCESS};

struct Value {
    std::string name;  // as first written
    uint32_t type = REG_NONE;
    std::vector<uint8_t> data;
};

struct Key {
    std::string path;  // as first written
    std::map<std::string, Value> values;  // by upper-cased name
};

struct Store {
    std::mutex mutex;
    bool loaded = false;
    std::map<std::string, Key> keys;  // by upper-cased path
    std::atomic<bool> failWrites{false};
    bool failureSaid = false; // a run of failed writes is said once, at its first
    // Why the file is another user's or cannot be read: then it is left as it is, and the
    // settings live for this run only. Empty when the file is this user's to keep.
    std::string notOurs;
};

Store& GetStore()
{
    static Store s;
    return s;
}

std::string Normalise(const std::string& path)
{
    std::string out;
    for (char c : path) {
        char d = c == '/' ? '\\' : c;
        if (d == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out += d;
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

std::string Join(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return a + "\\" + b;
}

std::filesystem::path StoreFile()
{
    if (const char* f = std::getenv("GV_REGISTRY_FILE"); f && *f)
        return AbsoluteFromStart(f);
    return ConfigFolder() / "registry.dat";
}

std::string Hex(const std::vector<uint8_t>& d)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

bool Unhex(const std::string& s, std::vector<uint8_t>& out)
{
    if (s.size() % 2)
        return false;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        int h = nib(s[i]), l = nib(s[i + 1]);
        if (h < 0 || l < 0)
            return false;
        out.push_back(uint8_t(h * 16 + l));
    }
    return true;
}

// Why the settings file may be neither read nor written by this process; empty when it may.
// Another user's file (a start as root with the user's HOME, as sudo keeps it, meets the
// user's; the user's next start meets the one root wrote) is left as it is: read, it would be
// written back as this user's, which its owner may not read, and a file that cannot be read
// is no damaged one to set aside. Nor is a file made in another user's folder.
std::string NotOurs(const std::filesystem::path& file)
{
    if (const std::string why = NotThisUsersFile(file); !why.empty())
        return why + "; it is left as it is";
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
        return {};
    if (const std::string why = OtherOwnersFolder(file.parent_path()); !why.empty())
        return "is not made: " + why;
    return {};
}

// File format, one record a line:
//   GVREG 2
//   K <hex of key path>
//   V <hex of value name> <type> <hex of data>
//   E <number of K and V records>
// The end record makes a file cut at a line end detectable. Files of format 1 have none;
// in them only a last line without its line end shows a cut (inside a record, where the
// data of a value may be missing in part or whole).
void Load(Store& s)
{
    if (s.loaded)
        return;
    s.loaded = true;
    s.keys.clear();
    s.notOurs = NotOurs(StoreFile());
    if (!s.notOurs.empty()) {
        LogWarning("The settings file " + StoreFile().string() + " " + s.notOurs +
                   ", and settings start from defaults and last this run only.\n");
        return;
    }
    RemoveStaleTempFiles(StoreFile());
    // Far above any settings the program stores.
    constexpr uint64_t kMaxStoreBytes = 16u << 20;
    std::string text;
    const FileReadResult read = ReadRegularFile(StoreFile(), text, kMaxStoreBytes);
    // A link to nothing reads as missing, but no save can replace it: said now, not lost
    // silently at every save.
    if (read == FileReadResult::Missing && DescribeWriteTarget(StoreFile()).empty())
        return;
    // A FIFO, a device or a folder in its place is not ours: neither read (a FIFO would wait
    // for ever) nor set aside; the settings start from defaults and are not stored.
    if (read == FileReadResult::NotRegular || read == FileReadResult::Missing) {
        LogWarning("The settings file " + StoreFile().string() + " is not read: " + DescribeWriteTarget(StoreFile()) +
                   "; settings start from defaults and are not saved.\n");
        return;
    }
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    const bool hasEnd = line == "GVREG 2";
    bool ok = hasEnd || line == "GVREG 1";
    bool ended = false;
    unsigned long records = 0;
    Key* current = nullptr;
    std::map<std::string, Key> keys;
    while (ok && std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag, a, b, c;
        ls >> tag >> a;
        std::vector<uint8_t> raw;
        if (ended) {
            ok = line.empty();
        } else if (hasEnd && tag == "E") {
            char* end = nullptr;
            const unsigned long n = std::strtoul(a.c_str(), &end, 10);
            ok = !a.empty() && end && !*end && n == records;
            ended = true;
        } else if (tag == "K" && Unhex(a, raw)) {
            ++records;
            std::string path(raw.begin(), raw.end());
            current = &keys[StringToUpper(path)];
            current->path = path;
        } else if (tag == "V" && current && Unhex(a, raw) && (ls >> b)) {
            ++records;
            ls >> c;  // empty data is allowed
            Value v;
            v.name.assign(raw.begin(), raw.end());
            char* end = nullptr;
            unsigned long t = std::strtoul(b.c_str(), &end, 10);
            if (!end || *end || !Unhex(c, v.data)) {
                ok = false;
                break;
            }
            v.type = uint32_t(t);
            current->values[StringToUpper(v.name)] = std::move(v);
        } else if (!line.empty()) {
            ok = false;
        }
    }
    if (hasEnd && !ended)
        ok = false;  // cut short: the records after the cut would be lost silently
    if (!hasEnd && (text.empty() || text.back() != '\n'))
        ok = false;  // cut inside the last record
    if (!ok) {
        // Keep the damaged file for inspection; start from an empty store.
        std::error_code ec;
        std::filesystem::rename(StoreFile(), StoreFile().string() + ".damaged", ec);
        LogWarning("Registry file was damaged and has been set aside; settings start from defaults.\n");
        return;
    }
    s.keys = std::move(keys);
}

bool Save(Store& s)
{
    if (s.failWrites)
        return false;
    if (!s.notOurs.empty())
        return true; // kept for this run, as the load said
    // The user's own link to the user's own file (a dotfile manager's) is written where it points.
    const std::filesystem::path file = FollowOwnLink(StoreFile());
    const UserFolderResult folder = MakeUserFolder(file.parent_path());
    std::ostringstream out;
    out << "GVREG 2\n";
    unsigned long records = 0;
    for (const auto& [k, key] : s.keys) {
        out << "K " << Hex(std::vector<uint8_t>(key.path.begin(), key.path.end())) << "\n";
        ++records;
        for (const auto& [n, v] : key.values) {
            out << "V " << Hex(std::vector<uint8_t>(v.name.begin(), v.name.end())) << " " << v.type << " "
                << Hex(v.data) << "\n";
            ++records;
        }
    }
    out << "E " << records << "\n";
    if (folder.Usable() && WriteFileAtomically(file, out.str(), 0600)) {
        s.failureSaid = false;
        return true;
    }
    // Every setting is a write of its own: a read-only folder or a full disk would say the
    // same thing for each.
    if (!s.failureSaid) {
        const std::string why = !folder.Usable() ? folder.why : LastWriteError(errno);
        LogWarning("The settings file " + file.string() + " is not written: " + why +
                   "; changed settings are not kept.\n");
        s.failureSaid = true;
    }
    return false;
}

bool KeyExists(Store& s, const std::string& upperPath)
{
    return upperPath.empty() || s.keys.count(upperPath) > 0;
}

} // namespace

const HKEY HKEY_CURRENT_USER = &gCurrentUser;

RegResult RegOpenKeyEx(HKEY root, const std::string& subKey, uint32_t, uint32_t access, HKEY* result)
{
    if (!root || !result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Store& s = GetStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    Load(s);
    const std::string path = Join(root->path, StringToUpper(Normalise(subKey)));
    if (!KeyExists(s, path))
        return ERROR_FILE_NOT_FOUND;
    *result = new RegKey{path, access};
    return ERROR_SUCCESS;
}

RegResult RegCreateKeyEx(HKEY root, const std::string& subKey, const std::string&, uint32_t, uint32_t access,
                         HKEY* result, uint32_t* disposition)
{
    if (!root || !result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Store& s = GetStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    Load(s);
    const std::string given = Normalise(subKey);
    const std::string path = Join(root->path, StringToUpper(given));
    if (KeyExists(s, path)) {
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        *result = new RegKey{path, access};
        return ERROR_SUCCESS;
    }
    if (s.failWrites)
        return ERROR_ACCESS_DENIED;
    // Every missing parent is created as well.
    std::string built = root->path;
    std::string display;
    size_t start = 0;
    while (start <= given.size()) {
        size_t cut = given.find('\\', start);
        std::string part = given.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        built = Join(built, StringToUpper(part));
        display = Join(display, part);
        Key& k = s.keys[built];
        if (k.path.empty())
            k.path = display;
        if (cut == std::string::npos)
            break;
        start = cut + 1;
    }
    if (!Save(s)) {
        s.loaded = false;  // drop what could not be stored
        return ERROR_WRITE_FAULT;
    }
    if (disposition)
        *disposition = REG_CREATED_NEW_KEY;
    *result = new RegKey{path, access};
    return ERROR_SUCCESS;
}

RegResult RegSetValueEx(HKEY key, const std::string& name, uint32_t type, const uint8_t* data, uint32_t length)
{
    if (!key || key == HKEY_CURRENT_USER)
        return ERROR_INVALID_HANDLE;
    if ((key->access & KEY_WRITE & ~0x20000u) == 0)
        return ERROR_ACCESS_DENIED;
    if (length && !data)
        return ERROR_INVALID_PARAMETER;
    Store& s = GetStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    Load(s);
    auto it = s.keys.find(key->path);
    if (it == s.keys.end())
        return ERROR_FILE_NOT_FOUND;
    Value v;
    v.name = name;
    v.type = type;
    v.data.assign(data, data + length);
    auto& slot = it->second.values[StringToUpper(name)];
    Value previous = slot;
    const bool existed = !previous.name.empty() || previous.type != REG_NONE || !previous.data.empty();
    slot = std::move(v);
    if (!Save(s)) {
        if (existed)
            slot = std::move(previous);
        else
            it->second.values.erase(StringToUpper(name));
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

RegResult RegQueryValueEx(HKEY key, const std::string& name, uint32_t* type, uint8_t* data, uint32_t* length)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    Store& s = GetStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    Load(s);
    auto it = s.keys.find(key->path);
    if (it == s.keys.end())
        return ERROR_FILE_NOT_FOUND;
    auto vit = it->second.values.find(StringToUpper(name));
    if (vit == it->second.values.end())
        return ERROR_FILE_NOT_FOUND;
    const Value& v = vit->second;
    if (type)
        *type = v.type;
    if (!length)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const uint32_t size = uint32_t(v.data.size());
    if (data) {
        if (*length < size) {
            *length = size;
            return ERROR_MORE_DATA;
        }
        std::copy(v.data.begin(), v.data.end(), data);
    }
    *length = size;
    return ERROR_SUCCESS;
}

RegResult RegDeleteValue(HKEY key, const std::string& name)
{
    if (!key || key == HKEY_CURRENT_USER)
        return ERROR_INVALID_HANDLE;
    Store& s = GetStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    Load(s);
    auto it = s.keys.find(key->path);
    if (it == s.keys.end())
        return ERROR_FILE_NOT_FOUND;
    auto vit = it->second.values.find(StringToUpper(name));
    if (vit == it->second.values.end())
        return ERROR_FILE_NOT_FOUND;
    Value previous = vit->second;
    it->second.values.erase(vit);
    if (!Save(s)) {
        it->second.values[StringToUpper(name)] = std::move(previous);
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

RegResult RegDeleteKey(HKEY root, const std::string& subKey)
{
    if (!root)
        return ERROR_INVALID_PARAMETER;
    Store& s = GetStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    Load(s);
    const std::string path = Join(root->path, StringToUpper(Normalise(subKey)));
    if (path.empty() || !s.keys.count(path))
        return ERROR_FILE_NOT_FOUND;
    // Like the system call: a key with sub-keys is not deleted.
    const std::string prefix = path + "\\";
    for (const auto& [k, key] : s.keys)
        if (k.rfind(prefix, 0) == 0)
            return ERROR_ACCESS_DENIED;
    Key previous = s.keys[path];
    s.keys.erase(path);
    if (!Save(s)) {
        s.keys[path] = std::move(previous);
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

RegResult RegCloseKey(HKEY key)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (key != HKEY_CURRENT_USER)
        delete key;
    return ERROR_SUCCESS;
}

void RegistryFailWrites(bool fail) { GetStore().failWrites = fail; }

void RegistryReload()
{
    Store& s = GetStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.loaded = false;
    s.keys.clear();
}

} // namespace platform
