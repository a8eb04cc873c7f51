// Any bytes given to the XML pull parser end in items or an error, and the resource
// manager reading them as a description never crashes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/ResourceManager.h"
#include "files/XmlPullParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        Fw::XmlPullParser parser;
        parser.SetBytes(bytes, "fuzz.xml");
        parser.SetPassComments(size % 2 == 0);
        Fw::XmlItem item;
        size_t items = 0;
        while (parser.NextElement(&item)) {
            if (item.kind < Fw::XmlItem::StartTag || item.kind > Fw::XmlItem::Comment)
                std::abort();
            // Every call consumes input, and an empty element adds one pushed-back end tag.
            if (++items > 2 * size + 2)
                std::abort();
        }
        if (parser.HasFailed() == parser.GetErrorText().empty())
            std::abort();
    }
    {
        Fw::XmlPullParser parser;
        parser.SetBytes(bytes, "fuzz.xml");
        Fw::ResourceManager mgr(nullptr);
        mgr.SetParser(&parser);
        mgr.SetCurrentGroup("g");
        while (mgr.ReadResourceSection()) {
        }
        mgr.SetParser(nullptr);
        mgr.LoadGroup("g");
    }
    return 0;
}
