/*
 * Deep-copies a list element by cloning each child; the copy constructor and Clone both end up in
 * the assignment operator.
 */
#include "graphics/ListDataElement.h"

namespace Fw {

ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true)
{
    *this = other;
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other)
{
    if (this == &other)
        return *this;
    // Cloned aside first, so a Clone that throws leaves the old children in place.
    std::vector<std::unique_ptr<DataElement>> copy;
    copy.reserve(other.children.size());
    for (const auto& c : other.children)
        copy.push_back(c->Clone());
    children = std::move(copy);
    return *this;
}

std::unique_ptr<DataElement> ListDataElement::Clone() const
{
    return std::make_unique<ListDataElement>(*this);
}

} // namespace Fw
