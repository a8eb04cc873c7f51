#include "localisation/LocTable.h"

#include "platform/AtomicFile.h"
#include "platform/PrivateProfile.h"

#include <cstdio>
#include <filesystem>

namespace {

const char kNotFound[] = "###STRINGISNOFOUND###";

std::string EntryKey(size_t n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "KEY%06zu", n);
    return buf;
}

} // namespace

// One load and one save for the whole table: each key through the single-key writer
// would rewrite the file once per entry. A text the ini format cannot hold (a line break)
// is left out, so the reader keeps the workbook's text for it.
bool ExportLocIni(const std::string& path)
{
    // What is not a file under the name is left as it is (platform::LastWriteError says why).
    if (!platform::DescribeWriteTarget(path).empty())
        return false;
    platform::ProfileFile ini;
    // A missing file starts empty; existing keys stay. One that is there but cannot be read
    // (no regular file, too large) is never replaced by the table alone.
    if (!ini.Load(path)) {
        std::error_code ec;
        if (std::filesystem::exists(path, ec) || ec)
            return false;
    }
    for (const TLocSectionPair& p : LocOrderedSections(gLocTable)) {
        ini.Set(p.name, "SECTION Comment", "<<< " + p.title + " >>>");
        for (size_t n = 0; n < gLocTable.entries.size(); ++n) {
            const TLocEntry& e = gLocTable.entries[n];
            if (e[kLocColSection] == p.name)
                ini.Set(p.name, EntryKey(n), e[kLocColEnglish]);
        }
    }
    return ini.Save(path);
}

void LoadLocIni(const std::string& path)
{
    platform::ProfileFile ini;
    if (!ini.Load(path))
        return;
    for (const TLocSectionPair& p : LocOrderedSections(gLocTable)) {
        for (size_t n = 0; n < gLocTable.entries.size(); ++n) {
            TLocEntry& e = gLocTable.entries[n];
            if (e[kLocColSection] != p.name)
                continue;
            const std::string* v = ini.Find(p.name, EntryKey(n));
            if (!v || *v == kNotFound)
                continue;
            e[kLocColEnglish] = v->size() > platform::kProfileValueMax ? v->substr(0, platform::kProfileValueMax) : *v;
        }
    }
}

void LocReloadIni(const std::string& path) { LoadLocIni(path); }
