// Reading a save document: its file checked and read, mended into what the game's writer
// prints and reads back unchanged, with the rules for what a hand-edit leaves there (copies of
// an element the game replaces, text between elements, another encoding); and a save the game
// cannot use set aside.
#include "game/SaveGame.h"

#include "base/Utils.h"
#include "platform/CodePage.h"
#include "studio/hxXml.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace {

const char* CodePageName(platform::CodePage cp)
{
    return cp == platform::CodePage::Cp1251 ? "Windows-1251" : "Windows-1252";
}

// "line 3: \"task_bar\xC3\"": where a position of a text is, with a few bytes from there,
// the bytes that are no printable ASCII written as \xNN.
std::string Where(const std::string& text, size_t at)
{
    at = std::min(at, text.size());
    const long line = 1 + long(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
    // Up to 12 bytes before it, from its own line: a byte near its line's start is shown.
    const size_t lineStart = at == 0 ? 0 : text.rfind('\n', at - 1) + 1; // npos + 1 is 0
    const size_t from = std::max(lineStart, at >= 12 ? at - 12 : size_t(0));
    std::string shown;
    for (size_t i = from; i < text.size() && i < from + 32 && text[i] != '\n'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            shown += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
    }
    return "line " + std::to_string(line) + ": \"" + shown + "\"";
}

// The elements the game reads by their first copy and its writers replace (the first): the
// root, and in it the journal, the interface's records and every scene's record ("...State").
bool ReplacedWhole(const std::string& name, bool inRoot)
{
    if (!inRoot)
        return name == "GameApp";
    static const char* const kAppWide[] = {"taskObjectsFoundList", "Cursor", "Inventory", "HintManager",
                                           "TutorialWindow"};
    return std::find(std::begin(kAppWide), std::end(kAppWide), name) != std::end(kAppWide) ||
           (name.size() > 5 && name.compare(name.size() - 5, 5, "State") == 0);
}

// Of those, the first copy counts: the others would come back stale at the next load, as the
// writer replaces the first. Each dropped copy is named. Elements the game never reads are
// written back as they were read.
void KeepFirstCopies(TiXmlNode* parent, bool inRoot, const std::function<void(std::string)>& note)
{
    std::vector<std::string> seen;
    for (TiXmlNode* n = parent->FirstChild(); n;) {
        TiXmlNode* next = n->NextSibling();
        if (const TiXmlElement* e = n->ToElement(); e && ReplacedWhole(e->ValueStr(), inRoot)) {
            const std::string name = e->ValueStr();
            if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
                note("a second <" + name + "> (line " + std::to_string(e->Row()) +
                     ") is dropped: the first one is the one the game reads and writes");
                parent->RemoveChild(n);
            } else {
                seen.push_back(name);
            }
        }
        n = next;
    }
}

// A task the journal names twice would be a second page with the same task: as an element
// given twice, the first counts, the others are dropped and named. Names compare as the
// reader keeps them.
void KeepFirstTasks(TiXmlElement* root, const std::function<void(std::string)>& note)
{
    TiXmlElement* list = root->FirstChildElement("taskObjectsFoundList");
    if (!list)
        return;
    std::vector<std::string> seen;
    for (TiXmlElement* t = list->FirstChildElement("task"); t;) {
        TiXmlElement* next = t->NextSiblingElement("task");
        if (const char* name = t->Attribute("name")) {
            const std::string kept(name, platform::Utf8PrefixLength(name, kXmlStringAttributeMax));
            if (std::find(seen.begin(), seen.end(), kept) != seen.end()) {
                note("a second <task name=\"" + kept.substr(0, platform::Utf8PrefixLength(kept.c_str(), 60)) +
                     "\"> (line " + std::to_string(t->Row()) +
                     ") is dropped: the first one is the one the game reads and writes");
                list->RemoveChild(t);
            } else {
                seen.push_back(kept);
            }
        }
        t = next;
    }
}

// The game writes UTF-8: a declaration naming another encoding would have the next load
// read what it wrote in that encoding.
void DeclareUtf8(TiXmlDocument& doc, const std::function<void(std::string)>& note)
{
    for (TiXmlNode* n = doc.FirstChild(); n; n = n->NextSibling()) {
        TiXmlDeclaration* d = n->ToDeclaration();
        if (!d)
            continue;
        const std::string encoding = d->Encoding() ? d->Encoding() : "";
        std::string upper = encoding;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (!encoding.empty() && upper != "UTF-8" && upper != "UTF8") {
            note("its declared encoding \"" + encoding + "\" is dropped: the game writes UTF-8");
            doc.ReplaceChild(n, TiXmlDeclaration(d->Version() ? d->Version() : "1.0", "",
                                                 d->Standalone() ? d->Standalone() : ""));
        }
        return;
    }
}

std::string Bytes(size_t n)
{
    return std::to_string(n) + " bytes";
}

// Why the parser refused a save, in the words of what a hand-edit left there.
std::string WhyNotWellFormed(const TiXmlDocument& doc, const std::string& text)
{
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at < text.size() && text[at] != '<')
        return "text stands before its root element (" + Where(text, at) + ")";
    return std::string("it is not well formed: ") + (doc.ErrorDesc() ? doc.ErrorDesc() : "") + " (line " +
           std::to_string(doc.ErrorRow()) + ")";
}

} // namespace

// Text between elements is in no save the game writes, and printed back it lands on lines of
// its own that read back otherwise at every load: a hand-edited save loses it, said in one
// line, and reads as it did. Text that is an element's whole content stays.
void DropTextBetweenElements(TiXmlNode* top, const std::function<void(std::string)>& note)
{
    size_t dropped = 0;
    std::string first;
    const auto drop = [&](TiXmlNode* parent) {
        if (!parent->FirstChildElement())
            return;
        for (TiXmlNode* c = parent->FirstChild(); c;) {
            TiXmlNode* next = c->NextSibling();
            if (const TiXmlText* t = c->ToText()) {
                if (dropped++ == 0) {
                    // From its first character on: the text may begin with the line end before it.
                    const std::string& value = t->ValueStr();
                    size_t at = 0;
                    while (at < value.size() && std::isspace(static_cast<unsigned char>(value[at])))
                        ++at;
                    const std::string shown = Where(value.substr(at), 0); // "line 1: \"...\""
                    const long row = t->Row() + long(std::count(value.begin(), value.begin() + long(at), '\n'));
                    first = "line " + std::to_string(row) + shown.substr(shown.find(':'));
                }
                parent->RemoveChild(c);
            }
            c = next;
        }
    };
    // Every element, in document order, without recursion (a save may nest 256 deep).
    drop(top);
    for (TiXmlNode* n = top->FirstChildElement(); n;) {
        drop(n);
        if (n->FirstChildElement()) {
            n = n->FirstChildElement();
            continue;
        }
        while (n && n != top && !n->NextSiblingElement())
            n = n->Parent();
        n = (n && n != top) ? n->NextSiblingElement() : nullptr;
    }
    if (dropped == 1)
        note("text between elements (" + first + ") is ignored: the game writes none there");
    else if (dropped > 1)
        note(std::to_string(dropped) + " texts between elements (the first at " + first +
             ") are ignored: the game writes none there");
}

bool ReadSaveDocument(TiXmlDocument& doc, const std::string& path, std::vector<std::string>* notes)
{
    doc.Clear();
    const std::function<void(std::string)> note = [notes](std::string line) {
        if (notes)
            notes->push_back(std::move(line));
    };
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size == 0 || size > static_cast<uintmax_t>(kMaxSaveFileBytes)) {
        if (!ec && size > 0)
            note("it is " + Bytes(size) + ", more than the " + Bytes(size_t(kMaxSaveFileBytes)) + " the game reads");
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        note("it cannot be opened (" + std::string(std::strerror(errno)) + ")");
        return false;
    }
    std::string bytes;
    char buffer[65536];
    size_t n;
    while (bytes.size() <= static_cast<size_t>(kMaxSaveFileBytes) && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    const bool bad = std::ferror(f) != 0 || bytes.size() > static_cast<size_t>(kMaxSaveFileBytes);
    std::fclose(f);
    // No XML text holds a zero byte; the parser would stop there and take the cut-off rest for
    // a document, which the game could not write back the same.
    if (bad) {
        note("it cannot be read whole");
        return false;
    }
    if (const size_t zero = bytes.find('\0'); zero != std::string::npos) {
        note("it holds a zero byte (" + Where(bytes, zero) + "), which no XML text holds");
        return false;
    }

    // Read as UTF-8, a byte that is none can take the next one with it (a closing quote); read
    // as the code page, every byte is a character.
    const platform::CodePage cp = platform::GetAnsiCodePage();
    size_t mended = 0, at = 0;
    std::string text = platform::MendUtf8(bytes, cp, &mended, &at);
    if (mended == 1)
        note("a byte that is not UTF-8 (" + Where(bytes, at) + ") is read as a " + CodePageName(cp) + " character");
    else if (mended > 1)
        note(std::to_string(mended) + " bytes that are not UTF-8 (the first at " + Where(bytes, at) + ") are read as " +
             CodePageName(cp) + " characters");
    // The library reads a DOCTYPE only to its first '>': the rest of an internal subset, and
    // the whole document after it, would be lost without a word.
    if (const size_t doctype = text.find("<!DOCTYPE"); doctype != std::string::npos) {
        if (text.find('[', doctype) < text.find('>', doctype)) {
            note("its DOCTYPE holds an internal subset (" + Where(text, doctype) +
                 "), declarations the game does not read");
            return false;
        }
    }
    // Then the document as the writer prints it, until reading that back gives the same: the
    // first round takes the file's own layout to the writer's, a later one changes only what
    // would not have come back as it was.
    bool changed = false;
    for (int round = 0; round < 4; ++round) {
        doc.Clear(); // the library's parse adds to what the document holds
        if (!ParseXmlText(doc, text)) {
            if (round == 0)
                note(WhyNotWellFormed(doc, text));
            else
                note("what the game would write of it does not read back");
            doc.Clear();
            return false;
        }
        if (round == 0) {
            DeclareUtf8(doc, note);
            KeepFirstCopies(&doc, false, note);
            if (TiXmlElement* root = doc.FirstChildElement("GameApp")) {
                KeepFirstCopies(root, true, note);
                KeepFirstTasks(root, note);
            }
            DropTextBetweenElements(&doc, note);
        }
        const std::string printed = PrintXmlDocument(doc);
        if (printed.size() > static_cast<size_t>(kMaxSaveFileBytes)) {
            note("the game would write it back as " + Bytes(printed.size()) + ", more than the " +
                 Bytes(size_t(kMaxSaveFileBytes)) + " it reads");
            doc.Clear();
            return false;
        }
        // A text that prints as itself reads back as itself: a save the game wrote is parsed once.
        if (printed == text)
            return true;
        size_t first = 0;
        if (round > 0)
            first = size_t(std::mismatch(printed.begin(), printed.end(), text.begin(), text.end()).first -
                           printed.begin());
        text = platform::MendUtf8(printed, cp, &mended, &at);
        if (round == 0 && mended)
            first = at;
        if (!changed && (round > 0 || mended)) {
            changed = true;
            note("a value would not read back as the game writes it (the first at " + Where(printed, first) +
                 "); it is read as it would come back");
        }
    }
    note("what the game would write of it changes at every reading");
    doc.Clear();
    return false;
}

std::string WhyNoSaveGame(const TiXmlDocument& doc)
{
    const TiXmlElement* root = doc.RootElement();
    if (!root)
        return "it has no root element";
    if (root->ValueStr() != "GameApp")
        return "its root element is <" + root->ValueStr().substr(0, 64) + ">, not <GameApp>";
    const char* version = root->Attribute("version");
    if (!version)
        return "its <GameApp> has no version";
    int number = 0;
    if (root->QueryIntAttribute("version", &number) != TIXML_SUCCESS || number != kSaveGameVersion)
        return "it is of version \"" + std::string(version).substr(0, 32) + "\", not " +
               std::to_string(kSaveGameVersion);
    return {};
}

namespace {

// The name the save was moved to, "" when it stays: the first free one, so the line that
// says it never has to look for it again (a freed earlier name is taken before a later one).
std::string MoveDamagedSaveAside(const std::string& path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size < static_cast<uintmax_t>(kMinDamagedSaveBytes))
        return {};
    // Every damaged save is kept: a later one never replaces an earlier one set aside.
    for (int n = 1; n <= kMaxDamagedSaves; ++n) {
        std::string aside = DamagedSaveName(path, n);
        if (fs::exists(aside, ec) || ec)
            continue;
        fs::rename(path, aside, ec);
        return ec ? std::string() : aside;
    }
    return {};
}

} // namespace

bool SetUnusableSaveAside(const std::string& path, const std::string& why)
{
    const std::string aside = MoveDamagedSaveAside(path);
    const std::string reason = why.empty() ? std::string("it cannot be read") : why;
    if (!aside.empty()) {
        Fw::WarnOut("SaveGame: %s: %s; it is kept as %s\n", path.c_str(), reason.c_str(),
                    aside.c_str());
    } else if (!why.empty()) {
        Fw::WarnOut("SaveGame: %s: %s\n", path.c_str(), why.c_str());
    }
    return !aside.empty();
}

bool SetDamagedSaveAside(const std::string& path)
{
    return !MoveDamagedSaveAside(path).empty();
}

std::string DamagedSaveName(const std::string& path, int n)
{
    return n <= 1 ? path + ".bad" : path + ".bad" + std::to_string(n);
}

float ClampSavedSeconds(double seconds)
{
    if (!(seconds > 0.0))
        return 0.0f; // negative, zero or no number
    return float(std::min(seconds, kMaxSavedSeconds));
}
