// The nesting measured on any text before parsing never falls short of the tree the XML
// library builds from it, in each encoding the library may settle on: a shortfall would
// let a deep document through to the library's recursive parse.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <tinyxml.h>

#include "files/XmlDepth.h"
#include "studio/hxXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const int measured = Fw::XmlElementDepth(text, 1 << 20);
    // Spare zeros, as ParseXmlText gives the library: a lead byte at the end steps over one.
    text.append(8, '\0');
    for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY}) {
        TiXmlDocument doc;
        doc.Parse(text.c_str(), nullptr, encoding);
        if (XmlTreeDepth(&doc) > measured)
            std::abort();
    }
    return 0;
}
