/*
 * Cuts descriptor bytes into commands and turns each into an element tree. ParseFile and
 * ParseBytes feed ReadCommands, which gathers one command at a time in commandText;
 * ParseCommandText then splits it and calls the virtual HandleCommand. A handler calls back into
 * ExpandList and the ElementAs readers, which resolve words through the defines that earlier
 * commands stored, so a define must come before its use. Failure travels up as false, and some
 * readers return it without a message.
 */
#include "graphics/DescParser.h"

#include "base/Utils.h"
#include "files/FileIndex.h"
#include "files/GrpFile.h"
#include "platform/StringCase.h"

#include <cctype>

namespace Fw {

namespace {

std::string Upper(const std::string& s)
{
    return StringToUpper(s);
}

// A comma counts the same as a blank, so "1,,2" gives two elements and no empty one between them.
bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == ',';
}

std::string DerefMessage(const std::string& name)
{
    return "Unable to Dereference \"" + name + "\"";
}

} // namespace

// Returning false lets callers write "return Error(...)". The method is virtual, and an override
// that does not call this one leaves errorText unchanged.
bool DescParser::Error(const std::string& message)
{
    errorText = message;
    return false;
}

const DataElement* DescParser::GetDefine(const std::string& name) const
{
    auto it = defines.find(Upper(name));
    return it == defines.end() ? nullptr : it->second.get();
}

void DescParser::SetDefine(const std::string& name, std::unique_ptr<DataElement> value)
{
    defines[Upper(name)] = std::move(value);
}

// "(1, (2))" has depth 2 and an empty list has depth 1. ExpandAt uses this to see whether a define
// still fits at the place where it is inserted.
int DescParser::Depth(const DataElement& element)
{
    if (!element.isList)
        return 0;
    int deepest = 0;
    for (const auto& c : static_cast<const ListDataElement&>(element).children)
        deepest = std::max(deepest, Depth(*c));
    return deepest + 1;
}

bool DescParser::ParseFile(const std::string& path)
{
    commandLine = 0;
    errorText.clear();
    // Read whole and parsed from memory: a read a byte would cost the disk, or the archive's
    // guard, a call each.
    std::string bytes;
    // The absolute form drops as many characters as the base folder has without comparing them, so
    // the path must lie under that folder. The min keeps substr from throwing when the path is
    // shorter.
    const bool read = path.find(":\\") != std::string::npos
                          ? GrpReadWholeFile(path.substr(std::min(path.size(), GetFileIndexBaseFolder().size())), bytes)
                          : GrpReadWholeFile(path, bytes); // an absolute path under the base folder, or a data name
    if (!read)
        return false;
    return ParseBytes(bytes);
}

bool DescParser::ParseBytes(std::string_view data)
{
    commandLine = 0;
    errorText.clear();
    size_t pos = 0;
    // The cast to unsigned char keeps byte 0xFF at 255; as a negative value it would be taken for
    // the end of the data.
    return ReadCommands([&]() -> int { return pos < data.size() ? static_cast<unsigned char>(data[pos++]) : -1; });
}

// The outer loop runs once per command, the inner one once per character. Quote, escape and
// comment state start afresh with each command, while the newline count runs on through the file.
// Text left at the end of the data is executed even without a closing ";".
bool DescParser::ReadCommands(const std::function<int()>& nextByte)
{
    int newlines = 0;
    bool failed = false;
    bool atEnd = false;
    int held = -1; // a character held back by the unindented-line rule
    while (!atEnd) {
        bool atLineStart = true, inSingle = false, inDouble = false, escape = false;
        bool lineBeganBlank = false, inComment = false;
        commandText.clear();
        // The first character written fixes the command's line: with two newlines read so far,
        // commandLine becomes 3. Blank lines and comments before a command therefore do not count
        // as its start.
        auto write = [&](const std::string& s) {
            if (commandText.empty())
                commandLine = newlines + 1;
            commandText += s;
        };
        for (;;) {
            int ch;
            if (held >= 0) {
                ch = held;
                held = -1;
            } else {
                ch = nextByte();
                if (ch < 0) {
                    atEnd = true;
                    break;
                }
            }
            char c = char(ch);
            // Dropping carriage returns here makes CRLF and LF files read alike, inside quotes
            // too.
            if (c == '\r')
                continue;
            if (c == '\n')
                ++newlines;
            if ((c == ' ' || c == '\t') && atLineStart)
                lineBeganBlank = true;
            // This comes before the quote handling, so a string that runs over several lines loses
            // the leading blanks of its later lines. A "#" opens a comment only as the first
            // non-blank character of a line or command; in "a # b" it is ordinary text.
            if (atLineStart) {
                if (c == ' ' || c == '\t' || c == '\n')
                    continue;
                // The character that shows a new command has begun is already consumed, so it is
                // held and read first in the next round. By then commandText is empty, so the same
                // test cannot stop on it again.
                if ((options & 2) && !lineBeganBlank && !commandText.empty()) {
                    held = ch;
                    break;
                }
                atLineStart = false;
                if (c == '#') {
                    inComment = true;
                    continue;
                }
            }
            if (c == '\n') {
                atLineStart = true;
                lineBeganBlank = false;
                // A comment's newline is not written, because the text line before it has already
                // added its own.
                if (inComment) {
                    inComment = false;
                    continue;
                }
                write("\n");
                continue;
            }
            if (inComment)
                continue;
            bool quoted = inSingle || inDouble;
            // Escapes are tracked here only so that an escaped quote does not close the string,
            // and both characters are passed on for SplitAt to decode. In "a\"b;c" the string is
            // still open at the ";", which therefore does not end the command.
            if (c == '\\' && quoted) {
                if (escape) {
                    write("\\\\");
                    escape = false;
                } else {
                    escape = true;
                }
                continue;
            }
            if ((c == '\'' && !inDouble) || (c == '"' && !inSingle)) {
                if (escape) {
                    write(std::string("\\") + c);
                    escape = false;
                    continue;
                }
                if (c == '\'')
                    inSingle = !inSingle;
                else
                    inDouble = !inDouble;
                write(std::string(1, c));
                continue;
            }
            if (c == ';' && (options & 1) && !quoted)
                break;
            if (escape) {
                write(std::string("\\") + c);
                escape = false;
            } else {
                write(std::string(1, c));
            }
        }
        // Empty commands, as in ";;", are skipped.
        if (!commandText.empty()) {
            if (!ParseCommandText(commandText)) {
                failed = true;
                break;
            }
            commandText.clear();
        }
    }
    // Cleared only after the command has run, since an Error override may quote the text and line
    // while the handler is active.
    commandText.clear();
    commandLine = 0;
    return !failed;
}

bool DescParser::ParseCommandText(const std::string& text)
{
    ListDataElement list;
    if (!SplitElements(text, list, false))
        return false;
    // Text holding nothing but separators is not an error. The check after it guarantees that
    // HandleCommand gets a single as its first element and may cast it without a test.
    if (list.children.empty())
        return true;
    if (list.children.front()->isList)
        return Error("Missing Command");
    return HandleCommand(list);
}

// With inList the text is taken to start just after a "(" and must contain its ")". A caller that
// passes position finds there the index after the last character read.
bool DescParser::SplitElements(const std::string& text, ListDataElement& list, bool inList, size_t* position)
{
    size_t local = 0;
    size_t& pos = position ? *position : local;
    return SplitAt(text, list, inList, pos, inList ? 1 : 0);
}

// All levels share pos: a nested call consumes up to and including its ")", and the caller carries
// on from there. Quotes stay in the element's text, so later steps can tell a string from a word,
// while the backslash of an escape is dropped.
bool DescParser::SplitAt(const std::string& text, ListDataElement& list, bool inList, size_t& pos, int depth)
{
    bool inSingle = false, inDouble = false, escape = false;
    SingleDataElement* current = nullptr;
    auto append = [&](char c) {
        // The raw pointer stays valid when the vector grows, because the vector moves only the
        // owning pointers and not the elements.
        if (!current) {
            auto e = std::make_unique<SingleDataElement>();
            current = e.get();
            list.children.push_back(std::move(e));
        }
        current->text += c;
    };
    while (pos < text.size()) {
        char c = text[pos++];
        // Tested first, so an escaped quote, parenthesis or separator becomes plain text of the
        // current element.
        if (escape) {
            append(c);
            escape = false;
            continue;
        }
        if (c == '\'' && !inDouble) {
            inSingle = !inSingle;
            append(c);
            continue;
        }
        if (c == '"' && !inSingle) {
            inDouble = !inDouble;
            append(c);
            continue;
        }
        if (c == '\\') {
            escape = true;
            continue;
        }
        if (inSingle || inDouble) {
            append(c);
            continue;
        }
        if (c == ')') {
            if (inList)
                return true;
            return Error("Unexpected List End");
        }
        // "a(1)" is refused, but "a (1)" is accepted because the blank has already closed the
        // word.
        if (c == '(') {
            if (current && !current->text.empty())
                return Error("Unexpected List Start");
            if (depth >= kMaxListDepth)
                return Error("List Nesting Too Deep");
            auto sub = std::make_unique<ListDataElement>();
            ListDataElement* subList = sub.get();
            list.children.push_back(std::move(sub));
            current = nullptr;
            if (!SplitAt(text, *subList, true, pos, depth + 1))
                return false;
            continue;
        }
        if (IsSeparator(c)) {
            current = nullptr;
            continue;
        }
        append(c);
    }
    // Quotes are checked before the list, because an open string also swallows the ")" and would
    // otherwise be reported as an unterminated list.
    if (inSingle)
        return Error("Unterminated Single Quotes");
    if (inDouble)
        return Error("Unterminated Double Quotes");
    if (inList)
        return Error("Unterminated List");
    return true;
}

// Only text that starts with a quote is changed. Each quote of that kind is dropped unless another
// stands right before it, so "a""b" becomes a"b, and the apostrophe in "it's" stays.
std::string DescParser::StripQuotes(const std::string& text)
{
    if (text.empty() || (text[0] != '\'' && text[0] != '"'))
        return text;
    char q = text[0];
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == q && !(i > 0 && text[i - 1] == q))
            continue;
        out += text[i];
    }
    return out;
}

// The first character alone decides, so "3x" and "-x" are literals too. ExpandAt never looks
// literals up as defines.
bool DescParser::IsLiteral(const std::string& text)
{
    if (text.empty())
        return false;
    char c = text[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '\'' || c == '"';
}

// The result is built aside, so a failure leaves out as it was.
bool DescParser::ExpandList(const ListDataElement& list, ListDataElement& out)
{
    ListDataElement result;
    if (!ExpandAt(list, result, 1))
        return false;
    out.children = std::move(result.children);
    return true;
}

// With a defined as 7, (a, 'b', 3) becomes (7, b, 3). The value of a define is cloned as stored
// and not expanded again.
bool DescParser::ExpandAt(const ListDataElement& list, ListDataElement& out, int depth)
{
    for (const auto& child : list.children) {
        if (child->isList) {
            if (depth >= kMaxListDepth)
                return Error("List Nesting Too Deep");
            auto sub = std::make_unique<ListDataElement>();
            if (!ExpandAt(static_cast<const ListDataElement&>(*child), *sub, depth + 1))
                return false;
            out.children.push_back(std::move(sub));
            continue;
        }
        const std::string& text = static_cast<const SingleDataElement&>(*child).text;
        if (text.empty())
            continue;
        if (text[0] == '\'' || text[0] == '"') {
            out.children.push_back(std::make_unique<SingleDataElement>(StripQuotes(text)));
        } else if (!IsLiteral(text)) {
            const DataElement* def = GetDefine(text);
            if (!def)
                return Error(DerefMessage(text));
            // A define holding lists adds their depth to this one.
            if (depth + Depth(*def) > kMaxListDepth)
                return Error("List Nesting Too Deep");
            out.children.push_back(def->Clone());
        } else {
            out.children.push_back(child->Clone());
        }
    }
    return true;
}

// Unlike in a list, a word without a define is no error here and stands for itself. A list, given
// directly or through a define, returns false without a message.
bool DescParser::ElementAsText(const DataElement& element, std::string& out)
{
    if (element.isList)
        return false;
    const std::string& text = static_cast<const SingleDataElement&>(element).text;
    if (const DataElement* def = GetDefine(text)) {
        if (def->isList)
            return false;
        out = StripQuotes(static_cast<const SingleDataElement&>(*def).text);
        return true;
    }
    out = StripQuotes(text);
    return true;
}

// Accepts a list written in place or the name of a define that holds one. An unknown name is
// reported through Error; a define that is no list, or a list inside the list, only returns false.
bool DescParser::ElementAsTextList(const DataElement& element, std::vector<std::string>& out)
{
    out.clear();
    ListDataElement expanded;
    const ListDataElement* source = nullptr;
    if (element.isList) {
        if (!ExpandList(static_cast<const ListDataElement&>(element), expanded))
            return false;
        source = &expanded;
    } else {
        const std::string& text = static_cast<const SingleDataElement&>(element).text;
        const DataElement* def = GetDefine(text);
        if (!def)
            return Error(DerefMessage(text));
        if (!def->isList)
            return false;
        source = static_cast<const ListDataElement*>(def);
    }
    for (const auto& child : source->children) {
        if (child->isList) {
            out.clear();
            return false;
        }
        out.push_back(static_cast<const SingleDataElement&>(*child).text);
    }
    return true;
}

// An unknown name returns false without a message, unlike in ElementAsTextList.
bool DescParser::ElementAsList(const DataElement& element, ListDataElement& out)
{
    if (element.isList)
        return ExpandList(static_cast<const ListDataElement&>(element), out);
    const DataElement* def = GetDefine(static_cast<const SingleDataElement&>(element).text);
    if (!def || !def->isList)
        return false;
    out = static_cast<const ListDataElement&>(*def);
    return true;
}

// If a text is not an integer, out keeps the numbers before it, so use it only when the result is
// true.
bool DescParser::ElementAsIntList(const DataElement& element, std::vector<int>& out)
{
    out.clear();
    std::vector<std::string> texts;
    if (!ElementAsTextList(element, texts))
        return false;
    for (const std::string& t : texts) {
        int v = 0;
        if (!ParseInteger(t, v))
            return false;
        out.push_back(v);
    }
    return true;
}

bool DescParser::ElementAsRealList(const DataElement& element, std::vector<double>& out)
{
    out.clear();
    std::vector<std::string> texts;
    if (!ElementAsTextList(element, texts))
        return false;
    for (const std::string& t : texts) {
        double v = 0;
        if (!ParseDouble(t, v))
            return false;
        out.push_back(v);
    }
    return true;
}

// Shows the text as stored, with its quotes and without resolving defines, for example (a, (b,
// 3)).
std::string DescParser::ElementAsDisplayText(const DataElement& element)
{
    if (!element.isList)
        return static_cast<const SingleDataElement&>(element).text;
    std::string s = "(";
    bool first = true;
    for (const auto& c : static_cast<const ListDataElement&>(element).children) {
        if (!first)
            s += ", ";
        first = false;
        s += ElementAsDisplayText(*c);
    }
    return s + ")";
}

} // namespace Fw
