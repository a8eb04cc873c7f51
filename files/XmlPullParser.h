#pragma once
// The framework's XML scanner: hands out a document one item at a time (start tag with
// attributes, end tag, text, instruction, comment) and keeps the path of open elements.
#include <string>
#include <vector>

#include "files/XmlItem.h"

namespace Fw {

class XmlPullParser {
public:
    XmlPullParser() = default;

    // Input as bytes: UTF-16 with a byte-order mark, UTF-8 (with or without a mark), or
    // else text in the program's 8-bit code page. A sequence that cannot be decoded ends
    // the input with "Illegal Character".
    void SetBytes(const std::string& bytes, const std::string& fileName = {});
    void SetText(const std::u16string& text, const std::string& fileName = {});
    // Reads a whole file; false when it cannot be read.
    bool OpenFile(const std::string& path);

    // The next item; false at the end of the input or on an error (HasFailed, GetErrorText).
    bool NextElement(XmlItem* item);

    std::string GetFileName() const { return m_fileName; }
    const std::string& GetErrorText() const { return m_error; }
    bool HasFailed() const { return m_failed; }
    int GetLineNumber() const { return m_line; }
    const std::string& GetSection() const { return m_section; }
    void SetPassComments(bool pass) { m_passComments = pass; }

private:
    bool NextChar(char16_t& c);
    bool SetError(const std::string& text);

    // Reading one item is a small state machine: its state is the kind of item begun (none
    // yet, text, start tag, end tag, comment, instruction) with the quote flag and the
    // name, attribute and text read so far. Each character is one step.
    struct ItemScan;
    enum class ScanStep { More, Done, Failed };
    ScanStep Step(ItemScan& s, char16_t c);
    ScanStep StepComment(ItemScan& s, char16_t c);
    ScanStep StepInstruction(ItemScan& s, char16_t c);
    ScanStep StepMarkup(ItemScan& s, char16_t c);
    ScanStep OpenAngle(ItemScan& s, char16_t c);
    ScanStep CloseAngle(ItemScan& s);
    ScanStep CloseStartTag(ItemScan& s);
    ScanStep CloseEndTag(ItemScan& s);
    void AddOrdinary(ItemScan& s, char16_t c);

    std::string m_fileName;
    std::string m_error;
    bool m_failed = false;
    bool m_passComments = false;
    int m_line = 1;
    bool m_hasInput = false;
    std::u16string m_input;
    size_t m_pos = 0;
    bool m_illegalAtEnd = false; // the input stopped at a character that could not be decoded
    bool m_illegal = false;
    std::vector<char16_t> m_pushBack;
    std::string m_section;
    int m_depth = 0; // elements open in m_section
};

} // namespace Fw
