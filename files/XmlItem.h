#pragma once
// One item of an XML document as the pull parser hands it out.
#include <map>
#include <string>
#include <vector>

namespace Fw {

class XmlItem {
public:
    enum Kind { None = 0, StartTag = 1, EndTag = 2, Text = 3, Instruction = 4, Comment = 5 };

    // Inserts or replaces the value; every name but "/" is listed in the order met.
    void AddAttribute(const std::string& name, const std::string& value);
    void Clear();

    int kind = None;
    std::string section; // the parser's path of open elements when the item began
    std::string name;    // element name, text of a text item, target of an instruction
    std::string instructionText; // body of an instruction or a comment
    std::map<std::string, std::string> attributes;
    std::vector<std::string> attributeOrder;
};

} // namespace Fw
