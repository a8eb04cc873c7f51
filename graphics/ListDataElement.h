/*
 * Holds child elements through unique_ptr, so copying a list has to clone them, and nested lists
 * are copied by the same route.
 */
#pragma once
#include "graphics/DataElement.h"

#include <vector>

namespace Fw {

// A parenthesised list; owns its children.
class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    ListDataElement(const ListDataElement& other);
    ListDataElement& operator=(const ListDataElement& other);
    std::unique_ptr<DataElement> Clone() const override;

    std::vector<std::unique_ptr<DataElement>> children;
};

} // namespace Fw
