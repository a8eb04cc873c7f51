#pragma once
#include "graphics/DataElement.h"

#include <string>

namespace Fw {

// A word or quoted string, held as written (quotes included).
class SingleDataElement : public DataElement {
public:
    SingleDataElement() : DataElement(false) {}
    explicit SingleDataElement(std::string t) : DataElement(false), text(std::move(t)) {}
    std::unique_ptr<DataElement> Clone() const override { return std::make_unique<SingleDataElement>(text); }

    std::string text;
};

} // namespace Fw
