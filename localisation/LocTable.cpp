#include "localisation/LocTable.h"

#include "platform/CodePage.h"

TLocTable gLocTable;

std::u16string Utf8ToWide(std::string_view text)
{
    return platform::Utf8ToWide(text);
}
