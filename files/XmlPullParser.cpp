/*
 * Splits XML text into items by feeding it, one character at a time, to a state machine. SetBytes
 * decodes to 16-bit units and passes them to SetText, which resets the state; NextElement then
 * clears the caller's item, starts a fresh ItemScan and calls Step until the item is done or
 * fails. The item's kind picks the handler, and the handlers move it on from none to text, tag,
 * comment or instruction. m_section and m_depth outlive an item and tie end tags to start tags,
 * while m_pushBack carries characters over to the next call.
 */
#include "files/XmlPullParser.h"

#include "files/XmlDepth.h"

#include <vector>

#include "base/Utils.h"
#include "files/ImageReaderFile.h"
#include "platform/CodePage.h"

namespace Fw {

namespace {

bool IsBlank(char16_t c)
{
    // Judged on the low byte, as the scanner always has.
    switch (c & 0xFF) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r': return true;
    default: return false;
    }
}

bool EndsWith(const std::u16string& s, const char* tail)
{
    size_t n = 0;
    while (tail[n])
        ++n;
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (s[s.size() - n + i] != static_cast<char16_t>(tail[i]))
            return false;
    return true;
}

// Decodes UTF-8 up to the first sequence that is not valid (or lies outside 16 bits).
bool DecodeUtf8(const std::string& in, size_t start, std::u16string& out)
{
    for (size_t i = start; i < in.size();) {
        const unsigned char b = static_cast<unsigned char>(in[i]);
        unsigned cp, extra;
        if (b < 0x80) {
            cp = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else {
            return false;
        }
        if (in.size() - i - 1 < extra)
            return false;
        for (unsigned k = 1; k <= extra; ++k) {
            const unsigned char cb = static_cast<unsigned char>(in[i + k]);
            if ((cb & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
            cp = cp << 6 | (cb & 0x3F);
        }
        // Refuses a character written longer than needed (C0 80 would give 0) and the surrogates
        // D800 to DFFF; four-byte sequences have already failed on their first byte.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))))
            return false;
        out += static_cast<char16_t>(cp);
        i += 1 + extra;
    }
    return true;
}

} // namespace

// Drops all that an earlier document left, a failure included; only the m_passComments setting
// carries over.
void XmlPullParser::SetText(const std::u16string& text, const std::string& fileName)
{
    m_fileName = fileName;
    m_input = text;
    m_pos = 0;
    m_illegalAtEnd = false;
    m_illegal = false;
    m_hasInput = true;
    m_pushBack.clear();
    m_section.clear();
    m_depth = 0;
    m_error.clear();
    m_failed = false;
    m_line = 1;
}

void XmlPullParser::SetBytes(const std::string& bytes, const std::string& fileName)
{
    std::u16string text;
    bool complete = true;
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
        const bool little = at(0) == 0xFF;
        size_t i = 2;
        for (; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(little ? at(i) | at(i + 1) << 8 : at(i) << 8 | at(i + 1));
        // With an odd count one byte is left over: of 5 bytes, i stops at 4 and the input counts
        // as cut short.
        complete = i == bytes.size();
    } else if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        complete = DecodeUtf8(bytes, 3, text);
    } else if (platform::IsValidUtf8(bytes)) {
        complete = DecodeUtf8(bytes, 0, text);
    } else {
        text = platform::AnsiToWide(bytes);
    }
    SetText(text, fileName);
    // Must follow SetText, which clears the flag. Text decoded before the bad sequence is still
    // handed out; NextChar raises m_illegal once it is used up.
    m_illegalAtEnd = !complete;
}

bool XmlPullParser::OpenFile(const std::string& path)
{
    auto file = ImageLib::ImageReaderFile::Open(path);
    std::vector<uint8_t> data;
    if (!file || !file->ReadAll(data))
        return false;
    SetBytes(std::string(data.begin(), data.end()), path);
    return true;
}

bool XmlPullParser::SetError(const std::string& text)
{
    m_error = text;
    m_failed = true;
    return false;
}

bool XmlPullParser::NextChar(char16_t& c)
{
    // Characters put back are read before the input, last in first out, so several must be pushed
    // in reverse.
    if (!m_pushBack.empty()) {
        c = m_pushBack.back();
        m_pushBack.pop_back();
        return true;
    }
    if (!m_hasInput || m_pos >= m_input.size()) {
        m_illegal = m_illegalAtEnd;
        return false;
    }
    c = m_input[m_pos++];
    return true;
}

struct XmlPullParser::ItemScan {
    explicit ItemScan(XmlItem* target) : item(target) {}
    XmlItem* item;
    std::u16string name, instruction, attrName, attrValue;
    bool quote = false, blankSeen = false, attrsBegun = false, inValue = false, quotedValue = false;
    std::string lastAdded;

    int Kind() const { return item->kind; }
    void AddAttribute()
    {
        if (attrName.empty())
            return;
        // Entities are decoded only after the scan has split the tag, so a character written as an
        // entity never delimits a name or value.
        const std::string n = ToNarrowString(DecodeXmlEntitiesW(attrName));
        item->AddAttribute(n, ToNarrowString(DecodeXmlEntitiesW(attrValue)));
        lastAdded = n;
        attrName.clear();
        attrValue.clear();
        inValue = false;
        quotedValue = false;
    }
};

bool XmlPullParser::NextElement(XmlItem* item)
{
    for (;;) {
        item->Clear();
        // Taken before the item is read, so a start tag carries its parent's path and an end tag a
        // path that includes its own element: for b inside a, "a" and then "a/b".
        item->section = m_section;
        ItemScan s(item);
        ScanStep step = ScanStep::More;
        while (step == ScanStep::More) {
            char16_t c;
            if (!NextChar(c)) {
                if (m_illegal)
                    SetError("Illegal Character");
                // Text counts as an item begun, so text after the last tag fails here, while
                // trailing blanks leave the kind at None and set no error.
                if (item->kind != XmlItem::None)
                    SetError("Unexpected End of File");
                return false;
            }
            if (c == '\n')
                ++m_line;
            step = Step(s, c);
        }
        if (step == ScanStep::Failed)
            return false;
        s.AddAttribute();
        item->name = DecodeXmlEntities(ToNarrowString(s.name));
        item->instructionText = ToNarrowString(s.instruction);
        // A skipped comment starts the loop over with an emptied item; the lines it spanned stay
        // counted.
        if (item->kind == XmlItem::Comment && !m_passComments)
            continue;
        return true;
    }
}

XmlPullParser::ScanStep XmlPullParser::Step(ItemScan& s, char16_t c)
{
    // "<!--" opens a comment whatever follows it; a comment without a blank after its
    // opening would otherwise be read as an element and open a section.
    if (s.Kind() == XmlItem::StartTag && !s.quote && s.name == u"!--") {
        // One blank right after the opening is dropped; any other character already belongs to the
        // body and goes on to StepComment below.
        s.item->kind = XmlItem::Comment;
        if (IsBlank(c))
            return ScanStep::More;
    }
    switch (s.Kind()) {
    case XmlItem::Comment: return StepComment(s, c);
    case XmlItem::Instruction: return StepInstruction(s, c);
    default: return StepMarkup(s, c);
    }
}

XmlPullParser::ScanStep XmlPullParser::StepComment(ItemScan& s, char16_t c)
{
    s.instruction += c;
    if (c == '>' && EndsWith(s.instruction, "-->")) {
        s.instruction.erase(s.instruction.size() - 3);
        return ScanStep::Done;
    }
    return ScanStep::More;
}

XmlPullParser::ScanStep XmlPullParser::StepInstruction(ItemScan& s, char16_t c)
{
    // The first blank ends the target and is itself stored in the instruction, which is then no
    // longer empty and takes all that follows: <?xml version="1.0"?> gives "xml" and a body that
    // begins with a blank.
    std::u16string& target = (s.instruction.empty() && !IsBlank(c)) ? s.name : s.instruction;
    target += c;
    if (c == '>' && EndsWith(target, "?>")) {
        target.erase(target.size() - 2);
        return ScanStep::Done;
    }
    return ScanStep::More;
}

XmlPullParser::ScanStep XmlPullParser::StepMarkup(ItemScan& s, char16_t c)
{
    const bool inTag = s.Kind() == XmlItem::StartTag || s.Kind() == XmlItem::EndTag;
    // Inside quotes every character is text; a quote in a tag only delimits a value (so an
    // "=" inside a quoted value stays part of it).
    if (c == '"') {
        s.quote = !s.quote;
        if (inTag) {
            // Marks the value as complete even when it is empty. Without this, in a="" b="1" the b
            // would be taken as the start of a's value.
            if (!s.quote)
                s.quotedValue = true;
            return ScanStep::More;
        }
        AddOrdinary(s, c);
        return ScanStep::More;
    }
    if (s.quote) {
        AddOrdinary(s, c);
        return ScanStep::More;
    }
    if (c == '<')
        return OpenAngle(s, c);
    if (c == '>')
        return CloseAngle(s);
    // Only a slash directly after '<' makes an end tag; a later one is read as an ordinary
    // character and sorted out by CloseStartTag.
    if (s.Kind() == XmlItem::StartTag && s.name.empty() && c == '/') {
        s.item->kind = XmlItem::EndTag;
        return ScanStep::More;
    }
    if (s.Kind() == XmlItem::StartTag && s.name.empty() && c == '?') {
        s.item->kind = XmlItem::Instruction;
        return ScanStep::More;
    }
    // Blanks outside quotes are not stored, only remembered; AddOrdinary acts on them when the
    // next character comes, so leading and trailing ones vanish.
    if (IsBlank(c)) {
        if (!s.name.empty())
            s.blankSeen = true;
        if (s.Kind() == XmlItem::StartTag && s.name == u"!--")
            s.item->kind = XmlItem::Comment;
        return ScanStep::More;
    }
    if (c <= 0x20) {
        SetError("Illegal Character");
        return ScanStep::Failed;
    }
    AddOrdinary(s, c);
    return ScanStep::More;
}

XmlPullParser::ScanStep XmlPullParser::OpenAngle(ItemScan& s, char16_t c)
{
    if (s.Kind() == XmlItem::Text) {
        m_pushBack.push_back(c); // the text ends before the next tag
        return ScanStep::Done;
    }
    if (s.Kind() == XmlItem::None) {
        s.item->kind = XmlItem::StartTag;
        return ScanStep::More;
    }
    SetError("Unexpected '<'");
    return ScanStep::Failed;
}

XmlPullParser::ScanStep XmlPullParser::CloseAngle(ItemScan& s)
{
    if (s.Kind() == XmlItem::StartTag)
        return CloseStartTag(s);
    if (s.Kind() == XmlItem::EndTag)
        return CloseEndTag(s);
    SetError("Unexpected '>'");
    return ScanStep::Failed;
}

XmlPullParser::ScanStep XmlPullParser::CloseStartTag(ItemScan& s)
{
    XmlItem* item = s.item;
    bool empty = false;
    // In <a /> and <a b="1" /> the blank before the slash makes it look like an attribute of its
    // own, which must not be stored.
    if (s.attrName == u"/") {
        empty = true;
        s.attrName.clear();
        s.attrValue.clear();
    } else {
        s.AddAttribute();
    }
    if (!item->attributes.empty()) {
        auto it = item->attributes.find(s.lastAdded);
        if (it != item->attributes.end() && !it->second.empty() && it->second.back() == '/') {
            it->second.pop_back();
            empty = true;
        }
    } else if (!s.name.empty() && s.name.back() == '/') {
        // In <a/> nothing separates the slash from the name, so it was read as the name's last
        // character.
        s.name.pop_back();
        empty = true;
    }
    if (empty) {
        // The next call yields the end tag.
        std::u16string close = u"</" + s.name + u">";
        // Pushed backwards so that NextChar returns '<' first. The element is still opened below,
        // and the end tag made here closes it again like a written one.
        for (auto r = close.rbegin(); r != close.rend(); ++r)
            m_pushBack.push_back(*r);
    }
    // The path of open elements is copied into every item, so depth costs time squared.
    if (m_depth >= kMaxXmlDepth) {
        SetError("Elements Nested Deeper Than " + std::to_string(kMaxXmlDepth) + " Levels");
        return ScanStep::Failed;
    }
    ++m_depth;
    if (!m_section.empty())
        m_section += '/';
    // The path holds the name as written, before entities are decoded, because CloseEndTag
    // compares it with an equally undecoded name.
    m_section += ToNarrowString(s.name);
    return ScanStep::Done;
}

XmlPullParser::ScanStep XmlPullParser::CloseEndTag(ItemScan& s)
{
    const size_t slash = m_section.rfind('/');
    const std::string part = slash == std::string::npos ? m_section : m_section.substr(slash + 1);
    if (m_section.empty()) {
        SetError("Unexpected End");
        return ScanStep::Failed;
    }
    const std::string narrow = ToNarrowString(s.name);
    if (part != narrow) {
        SetError("End '" + narrow + "' Doesn't Match Start '" + part + "'");
        return ScanStep::Failed;
    }
    // Cuts the last name with its slash: "root/item" becomes "root". A single name has no slash,
    // so the whole path is erased.
    m_section.erase(slash == std::string::npos ? 0 : slash);
    --m_depth;
    return ScanStep::Done;
}

void XmlPullParser::AddOrdinary(ItemScan& s, char16_t c)
{
    if (s.Kind() == XmlItem::None)
        s.item->kind = XmlItem::Text;
    if (s.Kind() != XmlItem::StartTag) {
        // Text and end tag names get one space for a whole run of blanks.
        if (s.blankSeen) {
            s.name += u' ';
            s.blankSeen = false;
        }
        s.name += c;
        return;
    }
    // The first blank ends the element name. A later one ends an attribute, either a bare name not
    // followed by '=' or a value that has characters or was quoted. In a = "1" neither holds at
    // '=' or at 1, so the blanks around '=' do no harm.
    if (s.blankSeen) {
        if (!s.attrsBegun)
            s.attrsBegun = true;
        else if ((!s.inValue && !s.attrName.empty() && c != '=') ||
                 (s.inValue && (!s.attrValue.empty() || s.quotedValue)))
            s.AddAttribute();
        s.blankSeen = false;
    }
    if (!s.attrsBegun)
        s.name += c;
    else if (c == '=' && !s.quote && !s.inValue) {
        s.inValue = true;
        s.quotedValue = false;
    } else if (s.inValue)
        s.attrValue += c;
    else
        s.attrName += c;
}

} // namespace Fw
