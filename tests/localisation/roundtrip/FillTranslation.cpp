// gv_loc_fill DATA: the translator's part of the round trip. Reads DATA/loc.xml and writes
// DATA/loc_rus.xml, the same workbook with every cell of the second language (Russian)
// filled with a mark and the row's key, so every text the game shows in that language
// carries the mark. The mark is written in letters, as a translation is: Cyrillic ones
// (code page 1251), which the language's fonts must draw, and Latin ones, which the loose
// comparison counts, so a translated text never passes for its English key: a label that
// shows a looked-up text and looks it up again finds no row, as with a real translation.
#include "localisation/LocTable.h"
#include "localisation/LocWorkbook.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gv_loc_fill DATA\n");
        return 2;
    }
    const std::string data = std::string(argv[1]) + "/";
    gLocTable.workbookFormat = 3;
    LocRegisterGameSections();
    std::string problem;
    if (!LoadLocWorkbook(data + "loc.xml", &problem) || gLocTable.entries.empty()) {
        std::fprintf(stderr, "gv_loc_fill: cannot read %sloc.xml: %s\n", data.c_str(), problem.c_str());
        return 1;
    }
    // "Ру ru " in code page 1251.
    const std::string mark = "\xD0\xF3 ru ";
    for (TLocEntry& e : gLocTable.entries)
        e[kLocColRussian] = mark + e[kLocColKey];
    if (!ExportWorkbook(data + "loc_rus.xml")) {
        std::fprintf(stderr, "gv_loc_fill: cannot write %sloc_rus.xml\n", data.c_str());
        return 1;
    }
    std::printf("%zu rows filled\n", gLocTable.entries.size());
    return 0;
}
