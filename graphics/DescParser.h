#pragma once
// Reader of the descriptor language: a file is cut into commands (comments, quotes and
// ";" decide where a command ends), each command is split into a tree of elements
// (words, quoted strings, parenthesised lists), and handed to HandleCommand. The parser
// knows no command itself; it keeps named defines for its handler. The first error ends
// the parse.
#include "graphics/DataElement.h"
#include "graphics/ListDataElement.h"
#include "graphics/SingleDataElement.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Fw {

class DescParser {
public:
    // Lists nest at most this deep, in a command and in the values of defines, so that a
    // crafted file cannot exhaust the stack.
    static constexpr int kMaxListDepth = 64;

    DescParser() = default;
    virtual ~DescParser() = default;
    DescParser(const DescParser&) = delete;
    DescParser& operator=(const DescParser&) = delete;

    // Stores the message in the error text; returns false.
    virtual bool Error(const std::string& message);
    // The define of the upper-cased name, or null.
    virtual const DataElement* GetDefine(const std::string& name) const;
    // Executes one command (the first element is its name): true to go on.
    virtual bool HandleCommand(ListDataElement& command) = 0;

    // Reads and executes a whole file of the file index; true when every command
    // succeeded. A file that cannot be opened or read whole returns false without a message.
    bool ParseFile(const std::string& path);
    // The same reading over bytes already in memory.
    bool ParseBytes(std::string_view data);
    bool ParseCommandText(const std::string& text);
    bool SplitElements(const std::string& text, ListDataElement& list, bool inList, size_t* position = nullptr);

    static std::string StripQuotes(const std::string& text);
    static bool IsLiteral(const std::string& text);
    bool ExpandList(const ListDataElement& list, ListDataElement& out);
    bool ElementAsText(const DataElement& element, std::string& out);
    bool ElementAsTextList(const DataElement& element, std::vector<std::string>& out);
    bool ElementAsList(const DataElement& element, ListDataElement& out);
    bool ElementAsIntList(const DataElement& element, std::vector<int>& out);
    bool ElementAsRealList(const DataElement& element, std::vector<double>& out);
    static std::string ElementAsDisplayText(const DataElement& element);

    // Replaces the define of the (upper-cased) name.
    void SetDefine(const std::string& name, std::unique_ptr<DataElement> value);
    // Depth of an element: 0 for a single, 1 + the deepest child for a list.
    static int Depth(const DataElement& element);

    int options = 1;         // 1: ";" ends a command; 2: an unindented line starts a new one
    std::string errorText;   // message of the last error of the base Error
    int commandLine = 0;     // 1-based line of the command being executed; 0 outside
    std::string commandText; // text of the command being gathered or executed
    std::map<std::string, std::unique_ptr<DataElement>> defines;

private:
    bool ReadCommands(const std::function<int()>& nextByte);
    bool ExpandAt(const ListDataElement& list, ListDataElement& out, int depth);
    bool SplitAt(const std::string& text, ListDataElement& list, bool inList, size_t& pos, int depth);
};

} // namespace Fw
