#include "studio/hxXml.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"

#include "base/Utils.h"
#include "files/FileIndex.h"
#include "files/GrpFile.h"
#include "files/XmlDepth.h"
#include "platform/Folders.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <mutex>
#include <unistd.h>

using Fw::WarnOut;
using Fw::FormatString;

namespace fs = std::filesystem;

namespace {

bool IsAbsolute(const std::string& name)
{
    return !name.empty() && name[0] == '/';
}

// The name relative to the base folder for an absolute path inside it; empty otherwise.
std::string RelativeToBase(const std::string& name)
{
    if (!IsAbsolute(name))
        return name;
    const std::string base = GetFileIndexBaseFolder();
    if (base.empty() || name.size() <= base.size() || name.compare(0, base.size(), base) != 0)
        return std::string();
    std::string rest = name.substr(base.size());
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return rest;
}

fs::path DiskPath(const std::string& name)
{
    if (IsAbsolute(name))
        return fs::path(name);
    if (IsFileIndexBuilt())
        return ResolveFileIndexPath(name);
    if (!IsSafeDataName(name))
        return fs::path();
    std::string p = name;
    std::replace(p.begin(), p.end(), '\\', '/');
    return fs::path(p);
}

} // namespace

bool ParseXmlText(TiXmlDocument& doc, const std::string& text)
{
    // Line ends as the library's own file loading leaves them.
    std::string normal;
    normal.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            normal += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            normal += text[i];
        }
    }
    std::string why;
    if (!Fw::CheckXmlDepth(normal, &why)) {
        // Refused before the library's recursive parse could run out of stack on it.
        doc.Clear();
        doc.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        WarnOut("XML: document refused: %s\n", why.c_str());
        return false;
    }
    // The library's name reader can step over the terminator by the length of a UTF-8
    // sequence when a damaged file ends in a lead byte; a few spare zeros keep it inside.
    normal.append(8, '\0');
    doc.Parse(normal.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    return !doc.Error();
}

int XmlTreeDepth(const TiXmlNode* node)
{
    int depth = 0, deepest = 0;
    const TiXmlNode* n = node ? node->FirstChild() : nullptr;
    while (n) {
        if (n->ToElement())
            deepest = std::max(deepest, depth + 1);
        if (n->FirstChild()) {
            ++depth;
            n = n->FirstChild();
            continue;
        }
        while (n && n != node && !n->NextSibling()) {
            n = n->Parent();
            --depth;
        }
        n = (n && n != node) ? n->NextSibling() : nullptr;
    }
    return deepest;
}

namespace {

void LogFailure(const TiXmlDocument& doc, const std::string& name)
{
    WarnOut("XML: cannot load \"%s\": %s (line %d)\n", name.c_str(), doc.ErrorDesc() ? doc.ErrorDesc() : "",
             doc.ErrorRow());
}

} // namespace

GrpFile* TiXmlOpenIndexed(const std::string& name)
{
    GrpFile* file = GrpOpenStripped(name);
    if (file)
        GrpLoadIntoMemory(file);
    return file;
}

namespace {

// The whole of an open indexed file; false (the reason set on the document) when it is
// empty or cannot be read.
bool ReadGrpBytes(TiXmlDocument& doc, GrpFile* file, std::string& bytes)
{
    const int32_t size = GrpGetSize(file);
    if (size <= 0) {
        doc.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    bytes.assign(size_t(size), '\0');
    GrpSeek(file, 0, 0);
    if (GrpRead(bytes.data(), file, uint32_t(size)) != uint32_t(size)) {
        doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    return true;
}

// The bytes of a data file: through the file index, else as an operating-system file.
// False (the reason set on the document) when it is missing, empty or unreadable.
bool ReadXmlBytes(TiXmlDocument& doc, const std::string& name, std::string& bytes)
{
    if (GrpFile* file = TiXmlOpenIndexed(name)) {
        const bool ok = ReadGrpBytes(doc, file, bytes);
        GrpClose(file);
        return ok;
    }
    std::FILE* f = std::fopen(DiskPath(name).c_str(), "rb");
    if (!f) {
        doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError)
        doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    else if (bytes.empty())
        doc.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return !readError && !bytes.empty();
}

struct KeptXml {
    std::string bytes;
    std::shared_ptr<const TiXmlDocument> document;
};

} // namespace

bool LoadXmlFromGrpFile(TiXmlDocument& doc, GrpFile* file)
{
    doc.Clear();
    doc.ClearError();
    if (!file)
        return false;
    std::string bytes;
    return ReadGrpBytes(doc, file, bytes) && ParseXmlText(doc, bytes);
}

bool LoadXmlFile(TiXmlDocument& doc, const std::string& name)
{
    doc.Clear();
    doc.ClearError();
    std::string bytes;
    const bool ok = ReadXmlBytes(doc, name, bytes) && ParseXmlText(doc, bytes);
    doc.SetValue(name);
    if (!ok)
        LogFailure(doc, name);
    return ok;
}

std::shared_ptr<const TiXmlDocument> LoadKeptXmlFile(const std::string& name)
{
    // Keyed on the bytes themselves, not on the file's times: reading half a megabyte
    // costs a small part of parsing it, and a rewrite within one timestamp tick, or the
    // same name in another data folder or archive, can never hand back a stale parse.
    // Kept from a name's second load on: a process that starts the game once (a player's)
    // keeps no second copy of the text and the parse beside the game's own.
    static std::mutex mutex;
    static std::map<std::string, KeptXml> kept;
    static std::set<std::string> loadedOnce;
    auto doc = std::make_shared<TiXmlDocument>();
    std::string bytes;
    if (!ReadXmlBytes(*doc, name, bytes)) {
        doc->SetValue(name);
        LogFailure(*doc, name);
        return doc;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = kept.find(name);
        if (it != kept.end() && it->second.bytes == bytes)
            return it->second.document;
    }
    const bool ok = ParseXmlText(*doc, bytes);
    doc->SetValue(name);
    if (!ok) {
        LogFailure(*doc, name);
        return doc;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (loadedOnce.insert(name).second)
        return doc;
    kept[name] = KeptXml{std::move(bytes), doc};
    return doc;
}

std::string PrintXmlDocument(const TiXmlDocument& doc)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* mem = open_memstream(&buffer, &size);
    if (!mem)
        return std::string();
    doc.Print(mem);
    std::fclose(mem);
    std::string out(buffer ? buffer : "", size);
    std::free(buffer);
    return out;
}

bool SaveXmlFile(const TiXmlDocument& doc, const std::string& name)
{
    if (!platform::WriteFileAtomically(DiskPath(name), PrintXmlDocument(doc))) {
        WarnOut("XML: cannot write \"%s\"\n", name.c_str());
        return false;
    }
    const std::string relative = RelativeToBase(name);
    if (!relative.empty() && IsFileIndexBuilt())
        GrpRegisterLooseFile(relative);
    return true;
}

// A missing attribute leaves the target alone: a save from an older build, written before
// the attribute existed, keeps the constructor's value instead of reading 0.
void ReadXmlIntAttribute(const TiXmlElement* element, const char* name, int* out)
{
    const char* text = element ? element->Attribute(name) : nullptr;
    if (!text)
        return;
    // Saturated: the int conversion of a long beyond the int range would wrap.
    const long v = std::strtol(text, nullptr, 10);
    *out = int(std::clamp<long>(v, INT_MIN, INT_MAX));
}

void ReadXmlBoolAttribute(const TiXmlElement* element, const char* name, bool* out)
{
    int v = *out ? 1 : 0;
    ReadXmlIntAttribute(element, name, &v);
    *out = v != 0;
}

void ReadXmlFloatAttribute(const TiXmlElement* element, const char* name, float* out)
{
    const char* text = element ? element->Attribute(name) : nullptr;
    if (text)
        *out = std::strtof(text, nullptr); // out of range gives an infinity, never undefined behaviour
}

void ReadXmlStringAttribute(const TiXmlElement* element, std::string* out, const char* name)
{
    const char* text = element ? element->Attribute(name) : nullptr;
    if (text)
        out->assign(text, platform::Utf8PrefixLength(text, kXmlStringAttributeMax)); // never inside a character
}

void RemoveXmlChildElement(const char* name, TiXmlNode* node)
{
    if (!node)
        return;
    if (TiXmlElement* child = node->FirstChildElement(name))
        node->RemoveChild(child);
}

bool QueryXmlLeadingInt(const TiXmlElement* element, const char* name, int* out)
{
    const char* text = element ? element->Attribute(name) : nullptr;
    if (!text)
        return false;
    *out = int(std::strtol(text, nullptr, 10));
    return true;
}

bool IsCtrlKeyDown()
{
    const platform::WindowSystem& ws = platform::WindowSystem::Current();
    return ws.KeyDown(platform::VK_LCONTROL) || ws.KeyDown(platform::VK_RCONTROL) ||
           ws.KeyDown(platform::VK_CONTROL);
}

char* DuplicateString(const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

std::string GetModuleFolder()
{
    std::string folder = platform::ProgramFolder().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

void SetCtypeLocaleFromUser()
{
    // The user's language comes from the environment here; "C" when none is set.
    std::setlocale(LC_CTYPE, "");
}

bool EndsWith(const std::string& suffix, const std::string& text)
{
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
