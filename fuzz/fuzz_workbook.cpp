// Any bytes read as a translation workbook, in each format, end in entries with a key or
// in nothing (and a refusal), never in a crash; a format-3 table written and read again keeps
// its keys (less the control characters XML cannot hold, which the writer drops).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "localisation/LocTable.h"
#include "localisation/LocWorkbook.h"

namespace {

// The keys in order, as a written workbook can hold them.
std::vector<std::string> Keys()
{
    std::vector<std::string> keys;
    for (const TLocEntry& e : gLocTable.entries) {
        std::string k = e[kLocColKey];
        k.erase(std::remove_if(k.begin(), k.end(),
                               [](char c) { return (unsigned char)c < 32 && c != '\t' && c != '\n' && c != '\r'; }),
                k.end());
        if (!k.empty())
            keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

void Fresh(int format)
{
    gLocTable.entries.clear();
    gLocTable.Touch();
    gLocTable.workbookFormat = format;
    TLocEntry e;
    e[kLocColKey] = "Door";
    e[kLocColSection] = "screen_01_msg";
    gLocTable.entries.push_back(e);
    gLocTable.Touch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (int format = 1; format <= 3; ++format) {
        Fresh(format);
        ImportWorkbookBytes(bytes);
        if (gLocTable.entries.size() != 1 || gLocTable.entries[0][kLocColKey] != "Door")
            std::abort();
        gLocTable.entries.clear();
        gLocTable.Touch();
        // Taken in full or refused: never a success without a row.
        if (LoadLocWorkbookBytes(bytes) == gLocTable.entries.empty())
            std::abort();
        for (const TLocEntry& e : gLocTable.entries)
            if (e[kLocColKey].empty())
                std::abort();
        if (format == 3) {
            const std::vector<std::string> before = Keys();
            const std::string text = WorkbookText([](const std::string&) {});
            gLocTable.entries.clear();
            gLocTable.Touch();
            // A table without a key writes a workbook without a text row, which is refused.
            if (LoadLocWorkbookBytes(text) != !before.empty() || Keys() != before)
                std::abort();
        }
        LocGet("Door", "screen_01_msg");
    }
    gLocTable.entries.clear();
    gLocTable.Touch();
    return 0;
}
