#pragma once
// Studio bus messages: byte-packed records that begin with an int code. Texts travel as
// pointers (valid for the delivery only) or as fixed 260-character arrays.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The record's bytes start at the address of an hxMessage; it has no members of its own.
struct hxMessage;

enum hxMessageCode : int {
    kMsgCreateWidget = 1,
    kMsgListClasses = 2,
    kMsgClassName = 3,
    kMsgReportIfInRect = 4,
    kMsgMoveBy = 5,
    kMsgMousePress = 6,
    kMsgMouseRelease = 7,
    kMsgMouseDrag = 8,
    kMsgSelected = 9,
    kMsgDeselected = 10,
    kMsgSelect = 11,
    kMsgPropertyReport = 12,
    kMsgReportProperties = 13,
    kMsgSetProperty = 14,
    kMsgPropertyChanged = 15,
    kMsgEditorAnimationFlag = 16,
    kMsgSetFrame = 17,
    kMsgFrame = 18,
    kMsgReportYourself = 19,
    kMsgWidgetReport = 20,
    kMsgWidgetCreated = 21,
    kMsgSaveAnimation = 22,
    kMsgLoadAnimation = 23,
    kMsgSaveLayout = 24,
    kMsgLoadLayout = 25,
    kMsgWidgetDeleted = 26,
    kMsgRename = 27,
    kMsgDeleteYourself = 28,
    kMsgRenamed = 29,
    kMsgAnimationChanged = 31,
    kMsgClearWidgets = 32,
    kMsgNewAnimation = 33,
    kMsgPathDisplay = 34,
    kMsgRanges = 40,
    kMsgKeyReport = 46,
    kMsgSetEditorHidden = 42,
    kMsgSetEditorFrozen = 43,
    kMsgKeyPressed = 44,
    kMsgScrollLayers = 49,
};

constexpr size_t kMsgTextArray = 260;

// Bus flags: bit 0 editor-selected widgets, bit 1 all widgets, bit 2 the named widget.
enum : int { kBusSelected = 1, kBusAll = 2, kBusNamed = 4 };

inline int hxMessageCodeOf(const hxMessage* m)
{
    int code = 0;
    std::memcpy(&code, m, sizeof code);
    return code;
}

// Builds one record.
class hxMessageWriter {
public:
    explicit hxMessageWriter(int code)
    {
        m_bytes.reserve(64);
        Put(code);
    }
    template <class V>
    hxMessageWriter& Put(const V& value)
    {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(V));
        std::memcpy(m_bytes.data() + at, &value, sizeof(V));
        return *this;
    }
    hxMessageWriter& PutText(const char* text) { return Put(text); }
    hxMessageWriter& PutByte(bool b) { return Put(uint8_t(b ? 1 : 0)); }
    // A NUL-terminated text in a fixed array (cut to fit).
    hxMessageWriter& PutArray(const char* text, size_t size = kMsgTextArray)
    {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + size, 0);
        if (text)
            std::memcpy(m_bytes.data() + at, text, strnlen(text, size - 1));
        return *this;
    }
    // Inline NUL-terminated text.
    hxMessageWriter& PutInlineText(const char* text)
    {
        const size_t n = text ? std::strlen(text) : 0;
        const size_t at = m_bytes.size();
        m_bytes.resize(at + n + 1, 0);
        if (n)
            std::memcpy(m_bytes.data() + at, text, n);
        return *this;
    }
    const hxMessage* Get() const { return reinterpret_cast<const hxMessage*>(m_bytes.data()); }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads the fields of a record in order, starting after the code.
class hxMessageReader {
public:
    explicit hxMessageReader(const hxMessage* m) : m_p(reinterpret_cast<const uint8_t*>(m)), m_at(sizeof(int)) {}
    int Code() const { return hxMessageCodeOf(reinterpret_cast<const hxMessage*>(m_p)); }
    template <class V>
    V Get()
    {
        V v;
        std::memcpy(&v, m_p + m_at, sizeof(V));
        m_at += sizeof(V);
        return v;
    }
    const char* Text() { return Get<const char*>(); }
    bool Byte() { return Get<uint8_t>() != 0; }
    const char* Array(size_t size = kMsgTextArray)
    {
        const char* p = reinterpret_cast<const char*>(m_p + m_at);
        m_at += size;
        return p;
    }
    const char* InlineText() { return reinterpret_cast<const char*>(m_p + m_at); }
    void Skip(size_t n) { m_at += n; }

private:
    const uint8_t* m_p;
    size_t m_at;
};
