#pragma once
// Ini files in the Windows private-profile manner: "[section]" header lines and "key=value"
// lines. Section and key names match without regard to (ASCII) case; the empty section
// name is the header "[]". Values are 8-bit text kept exactly as written between the '='
// and the end of the line. Lines the reader does not understand (comments, junk) are kept
// untouched when the file is rewritten. Every change writes a temporary file beside the
// target and renames it over, so a failed write leaves the old file as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Longest value a read returns by default: a 4096-byte buffer less its terminating zero.
constexpr size_t kProfileValueMax = 4095;

// Writes key=value into the section, replacing the first line of that key in place,
// else appending it after the section's last line, else appending a new section at the end
// of the file (which is created when missing). Returns false, leaving the file as it was,
// when the file cannot be written or a name or the value would break the line structure
// (a line break anywhere, '=' in a key, ']' in a section name, a key starting with '[' or ';').
bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file);

// The key's value cut to maxLength characters, or the default when the file, the section
// or the key is missing.
std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    const std::string& file, size_t maxLength = kProfileValueMax);

// The key's value read as a decimal integer in the C manner (leading blanks and a sign
// allowed, digits up to the first other character, 0 when there are none, clamped to the
// int range); the default when the file, the section or the key is missing or the value
// is empty.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int def, const std::string& file);

// One ini file held in memory, for callers that read or write many keys at once (the free
// functions above load and save the whole file on every call). Same rules as above.
// No ini file of the game comes near this; a link to an endless device stops here.
constexpr uint64_t kMaxProfileFileBytes = 16ull << 20;

class ProfileFile {
public:
    // False (and an empty file) when the file is missing or unreadable, is no regular file
    // (a FIFO, a device) or is larger than kMaxProfileFileBytes.
    bool Load(const std::string& path);
    void Parse(const std::string& text);
    // Temporary file and rename; false when it fails, and the old file stays.
    bool Save(const std::string& path) const;
    std::string Text() const;

    // Null when the section or the key is missing.
    const std::string* Find(const std::string& section, const std::string& key) const;
    bool Set(const std::string& section, const std::string& key, const std::string& value);
    // Section names in file order, each once (the first spelling seen).
    std::vector<std::string> SectionNames() const;
    // The section's keys in file order, each once.
    std::vector<std::string> Keys(const std::string& section) const;

private:
    struct Line {
        std::string text;
        std::string key;   // lower-case key; empty for lines that hold no key
        std::string value; // the value as written
        bool isKey = false;
    };
    struct Section {
        std::string name; // as written
        bool hasHeader = true;
        std::vector<Line> lines;
    };
    Section* FindSection(const std::string& section);
    const Section* FindSection(const std::string& section) const;

    std::vector<Section> m_sections; // the first holds the lines before any header
    bool m_crlf = true;
    bool m_bom = false; // a UTF-8 byte-order mark (some editors write one): read as nothing, kept
};

// Name rules of the writer, shared with callers that validate ahead of a batch.
bool ProfileNameUsable(const std::string& section, const std::string& key);

} // namespace platform
