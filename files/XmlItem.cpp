/*
 * Fills and empties one item; the pull parser clears the caller's item before each item it reads.
 */
#include "files/XmlItem.h"

namespace Fw {

void XmlItem::AddAttribute(const std::string& n, const std::string& value)
{
    attributes[n] = value;
    if (n != "/")
        attributeOrder.push_back(n);
}

void XmlItem::Clear()
{
    kind = None;
    section.clear();
    name.clear();
    instructionText.clear();
    attributes.clear();
    attributeOrder.clear();
}

} // namespace Fw
