#pragma once
// How deep a document's elements nest, measured on its text before any parser sees it.
// The XML library parses one nesting level per call level, so a document nested a hundred
// thousand levels deep overflows the stack inside the parse; every document the program
// reads (saves, settings, layouts, animations, workbooks, resource lists) is measured here
// first and refused when it is deeper than any of the game's own files can be.
#include <string>
#include <string_view>

namespace Fw {

// Far deeper than any layout, save or workbook the game writes (they nest a few levels),
// far shallower than what the parser's recursion can bear on any thread's stack.
constexpr int kMaxXmlDepth = 256;

// The deepest element nesting the XML library could reach while parsing the text (up to
// the first zero byte, as the library reads it), counted without recursion. The count
// never falls short of the library's own, whatever encoding it settles on; it stops once
// it passes `stopAbove`, returning stopAbove + 1.
int XmlElementDepth(std::string_view text, int stopAbove = kMaxXmlDepth);

// True when the text nests no deeper than kMaxXmlDepth; otherwise false with the message
// that says so in `why` (when given).
bool CheckXmlDepth(std::string_view text, std::string* why = nullptr);

} // namespace Fw
