#pragma once
// One data element of a descriptor command: a word or quoted string (single), or a
// parenthesised list of elements.
#include <memory>

namespace Fw {

class DataElement {
public:
    explicit DataElement(bool list) : isList(list) {}
    virtual ~DataElement() = default;
    virtual std::unique_ptr<DataElement> Clone() const = 0;

    bool isList;
};

} // namespace Fw
