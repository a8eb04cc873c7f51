#pragma once
// The localisation table. So far it holds what the framework reads of it: the current
// language number (languages 5 and 6 keep their texts in UTF-8), the editor mode and the
// workbook format.
#include <cstdint>
#include <string>
#include <string_view>

class TLocTable {
public:
    uint8_t language = 0;
    bool editorMode = false;
    int workbookFormat = 1;
};

// The one global table.
extern TLocTable gLocTable;

// UTF-8 to 16-bit text; empty when the text is not valid UTF-8.
std::u16string Utf8ToWide(std::string_view text);
