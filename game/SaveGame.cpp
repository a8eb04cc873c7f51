// The save game: one XML document per profile and story part, kept in memory by GameApp
// and written whole, through a temporary file, so that a crash never costs a save.
#include "game/SaveGame.h"

#include "base/Utils.h"
#include "game/GameApp.h"
#include "game/GameServices.h"
#include "game/GameStates.h"
#include "game/HiddenObjectGame.h"
#include "game/ui/Menu.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/window/WindowCodes.h"
#include "localisation/LocTable.h"
#include "game/GameFunctor.h"
#include "sound/IniFile.h"
#include "studio/hxManager.h"
#include "studio/hxXml.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::function<void()> gSaveWriteProbe;

bool IsSafePlayerName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    if (name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':')
            return false;
    const char first = name.front(), last = name.back();
    return first != ' ' && first != '.' && last != ' ' && last != '.';
}

namespace {

thread_local std::string gSaveRefusal; // why the last write was refused before any file was touched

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

} // namespace

bool WriteSaveDocument(const TiXmlDocument& doc, const std::string& name)
{
    gSaveRefusal.clear();
    // The player's own link to the player's own file (a dotfile manager's) is written where it
    // points; every other link is refused by the writer.
    const std::string path = name.empty() ? name : platform::FollowOwnLink(name).string();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // A string that is no UTF-8 (a name in the program's 8-bit code page) would be read back
    // as UTF-8: a last lead byte takes the closing quote with it and the save is refused.
    const std::string bytes = platform::MendUtf8(PrintXmlDocument(doc), platform::GetAnsiCodePage());
    if (bytes.empty()) {
        errno = EINVAL;
        return false;
    }
    if (bytes.size() > static_cast<size_t>(kMaxSaveFileBytes)) {
        gSaveRefusal = "the save would be " + Bytes(bytes.size()) + ", more than the " +
                       Bytes(size_t(kMaxSaveFileBytes)) + " the game reads";
        errno = EFBIG;
        return false;
    }
    platform::RemoveStaleTempFiles(path);
    std::string temp;
    std::FILE* f = platform::CreateTempBeside(path, temp, 0644);
    if (!f)
        return false;
    const size_t half = bytes.size() / 2;
    bool ok = std::fwrite(bytes.data(), 1, half, f) == half && std::fflush(f) == 0;
    if (ok && gSaveWriteProbe)
        gSaveWriteProbe();
    ok = ok && std::fwrite(bytes.data() + half, 1, bytes.size() - half, f) == bytes.size() - half;
    ok = ok && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    int error = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    if (ok)
        error = errno;
    std::remove(temp.c_str());
    errno = error;
    return false;
}

std::string SaveWriteError(int error)
{
    return gSaveRefusal.empty() ? platform::LastWriteError(error) : gSaveRefusal;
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

bool SetUnusableSaveAside(const std::string& path, const std::string& why)
{
    const bool moved = SetDamagedSaveAside(path);
    const std::string reason = why.empty() ? std::string("it cannot be read") : why;
    if (moved) {
        std::string aside = DamagedSaveName(path, 1);
        std::error_code ec;
        for (int n = kMaxDamagedSaves; n >= 1; --n)
            if (fs::exists(DamagedSaveName(path, n), ec)) {
                aside = DamagedSaveName(path, n);
                break;
            }
        Fw::WarnOut("SaveGame: %s: %s; it is kept as %s\n", path.c_str(), reason.c_str(),
                    aside.c_str());
    } else if (!why.empty()) {
        Fw::WarnOut("SaveGame: %s: %s\n", path.c_str(), why.c_str());
    }
    return moved;
}

bool SetDamagedSaveAside(const std::string& path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size < static_cast<uintmax_t>(kMinDamagedSaveBytes))
        return false;
    // Every damaged save is kept: a later one never replaces an earlier one set aside.
    for (int n = 1; n <= kMaxDamagedSaves; ++n) {
        const std::string aside = DamagedSaveName(path, n);
        if (fs::exists(aside, ec) || ec)
            continue;
        fs::rename(path, aside, ec);
        return !ec;
    }
    return false;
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

std::string QuickSaveFileName(const std::tm& local)
{
    char name[64];
    std::snprintf(name, sizeof name, "%02d%02d_%02d%02d%02d.xml", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
    return name;
}

// ---- GameApp ----

namespace {

const char* FlagText(bool value)
{
    return value ? "1" : "0";
}

bool ReadFlag(const TiXmlElement* e, const char* name, bool* out)
{
    if (!e->Attribute(name))
        return false;
    int v = 0;
    ReadXmlIntAttribute(e, name, &v);
    *out = v != 0;
    return true;
}

std::string ProfileIniPath(const GameApp& app)
{
    return app.Menu() ? app.Menu()->m_login.GetIniPath() : std::string();
}

} // namespace

int GameApp::ComputeCurrentChapter()
{
    const TStoryFlags flags = ReadStoryFlags();
    switch (SceneState(STATE_SCREEN_06P1)) {
    case 0:
    case 1:
        return 0;
    case 2:
        return SceneState(STATE_SCREEN_06) < 2 ? 1 : 2;
    case 3:
        return 2;
    case 4:
        return flags.catchMorvaynePlayed06 ? 4 : 3;
    case 5:
        return 4;
    case 6:
        return flags.luringPipeUsed21 ? 6 : 5;
    case 7:
        return 6;
    case 8:
        return flags.trailer1Played30 ? 8 : 7;
    case 9:
        return 8;
    case 10:
        return 9;
    default:
        return SceneState(STATE_SCREEN_40) >= 1 ? 10 : 0;
    }
}

bool GameApp::SaveGame(const std::string& path)
{
    const std::string ini = ProfileIniPath(*this);
    if (!ini.empty())
        WriteIniString("Game", "Difficulty", std::to_string(GetDifficulty()), ini);

    TiXmlElement* root = GetSaveRootElement();
    if (!root) {
        ResetSaveDocument();
        root = GetSaveRootElement();
    }
    const TStoryFlags flags = ReadStoryFlags();
    root->SetAttribute("version", kSaveGameVersion);
    root->SetAttribute("state", m_iState);
    root->SetAttribute("SEFinished", FlagText(flags.trailer2Played35));
    root->SetAttribute("CurrentChapter", ComputeCurrentChapter());
    root->SetAttribute("ProgressScr1", FlagText(SceneState(STATE_SCREEN_01) > 0));
    root->SetAttribute("ProgressScr7", FlagText(flags.coinTaken07));
    const char* stateName = GetStateName(m_iState);
    root->SetAttribute("stateStr", stateName ? stateName : "");
    root->SetAttribute("m_bSSPresent", FlagText(m_bSSPresent));
    root->SetAttribute("m_bMapPresent", FlagText(m_bMapPresent));
    root->SetAttribute("m_iCurrentGuidePage", m_iCurrentGuidePage);

    if (m_pCurrentScreen)
        m_pCurrentScreen->FlushState();
    root = GetSaveRootElement(); // a scene's writer may have touched the document
    m_cursor.Save(root);
    m_inventory.Save();
    m_hintManager.Save();
    m_tutorialWindow.Save(root);

    RemoveXmlChildElement("taskObjectsFoundList", root);
    TiXmlElement* list = root->LinkEndChild(new TiXmlElement("taskObjectsFoundList"))->ToElement();
    for (const std::string& task : m_journalTasks)
        list->LinkEndChild(new TiXmlElement("task"))->ToElement()->SetAttribute("name", task);

    // Text a hand-edited save held as an element's whole content stands beside the elements the
    // game has written into that element since: printed so, it would read back otherwise.
    DropTextBetweenElements(&m_saveDoc,
                            [&](const std::string& n) { Fw::WarnOut("SaveGame: %s: %s\n", path.c_str(), n.c_str()); });
    if (WriteSaveDocument(m_saveDoc, path)) {
        m_bSaveFailureShown = false;
        return true;
    }
    const int error = errno;
    ReportSaveFailure(path, error, SaveWriteError(error));
    return false;
}

namespace {

// The save-failure box's texts, looked up in the text table as every text the game shows.
constexpr const char* kNotSavedAs = "The game could not be saved as";
constexpr const char* kNotSavedIn = "The game could not be saved in the folder";
constexpr const char* kPlayOn = "You can play on, but the progress made since the last save will be lost if the game "
                                "ends before a save succeeds.";
constexpr const char* kUntilSaved = "Until a save succeeds, what you do is lost when the game ends.";
constexpr const char* kEndsAtOK = "The game ends at OK: what you did since the last save is lost.";
constexpr const char* kRemoveLink = "Remove the link: the game then writes a file of its own there.";
constexpr const char* kMoveAside = "Move it out of the way: the game then writes a file of its own there.";
constexpr const char* kLoadAgain = "Load the last save again.";
constexpr const char* kFreeSpace = "Free some disk space.";
constexpr const char* kMakeWritable = "Make the folder writable.";
constexpr const char* kSpaceOrWritable = "Free some disk space or make the folder writable.";

std::string SaveText(const char* text)
{
    return LocGetString("SaveGame.cpp", text);
}

// What the box's OK leads to, for the desktop's box and the game's own alike: at the window's
// close the game ends at it; elsewhere play goes on (said shorter in the game's small box).
std::string WhatOKDoes(bool closing, bool ownBox)
{
    if (closing)
        return SaveText(kEndsAtOK);
    return SaveText(ownBox ? kUntilSaved : kPlayOn);
}

// What the player can do about a save that cannot be written, by the error's code: a refused
// name (EPERM) by what stands there, the save past what the game reads by the writer's own
// refusal, else by the system's error.
std::string SaveRemedy(const std::string& path, int error)
{
    struct stat st {};
    if (error == EPERM && ::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return SaveText(kRemoveLink);
        if (!S_ISREG(st.st_mode))
            return SaveText(kMoveAside);
    }
    if (!gSaveRefusal.empty()) // the save itself is past what the game reads back
        return SaveText(kLoadAgain);
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return SaveText(kFreeSpace);
    case EACCES:
    case EPERM:
    case EROFS:
        return SaveText(kMakeWritable);
    default:
        return SaveText(kSpaceOrWritable);
    }
}

} // namespace

// Departs from the silent failure of the original: a player who plays on after a failed save
// loses everything since the last good one. One box per run of failures, as the autosave
// tries again at every change of scene; each failure is logged. Where the desktop can show no
// box (no message system) the game's own box says it, shorter (its box is small), from the
// next frame on until its OK: a failure comes while a scene is left, and the next scene's
// layouts clear a box raised then, as a cut-scene's end does. A later failure before that OK
// gives its own words to the box raised again.
void GameApp::ReportSaveFailure(const std::string& path, int error, const std::string& reason)
{
    const std::string folder = fs::path(path).parent_path().string();
    Fw::WarnOut("SaveGame: cannot write %s: %s\n", path.c_str(), reason.c_str());
    if (m_bSaveFailureShown && m_sSaveFailureToShow.empty())
        return;
    const std::string remedy = SaveRemedy(path, error);
    if (!m_bSaveFailureShown) {
        m_bSaveFailureShown = true;
        const std::string text = SaveText(kNotSavedIn) + " \"" + folder + "\" as \"" +
                                 fs::path(path).filename().string() + "\": " + reason + ".\n\n" + remedy + " " +
                                 WhatOKDoes(m_bClosing, false);
        if (TryShowMessageBox(text, title, platform::MB_OK | platform::MB_ICONWARNING))
            return; // answered: the desktop's box waits for its OK
    }
    m_sSaveFailureToShow = SaveText(kNotSavedAs) + " \"" + path + "\": " + reason + ".\\n" + remedy + " " +
                           WhatOKDoes(m_bClosing, true);
}

void GameApp::ShowSaveFailureInGame()
{
    if (m_sSaveFailureToShow.empty())
        return;
    // A box already open with another text keeps it: this one follows it. A window the game
    // opened after this box (a scene's question) goes under it.
    if (m_dlgOK.IsOpen() && (m_dlgOK.Text() != m_sSaveFailureToShow || m_dlgOK.IsTopWindow()))
        return;
    RaiseSaveFailureBox();
}

// Read at its OK; at the window's close the game then ends.
void GameApp::RaiseSaveFailureBox()
{
    m_dlgOK.Show(m_sSaveFailureToShow, MakeFunctor([this](hxCallbackArgs*) {
                     m_sSaveFailureToShow.clear();
                     if (m_bClosing) {
                         closedByWindow = true;
                         Shutdown();
                     }
                 }));
}

// The window's close in a scene saves first. A save that fails there is said before the game
// ends: in the desktop's box, shown at once, or where none shows in the game's own, and the
// game ends at its OK (or at a second close).
void GameApp::Shutdown()
{
    if (!closedByWindow || m_bClosing || shuttingDown) {
        Fw::AppBase::Shutdown();
        return;
    }
    m_bClosing = true;
    JoinLoadingWorker();
    if (SavesAtClose()) {
        m_bSavedAtClose = true;
        m_bSaveFailureShown = false; // the last chance to say it, whatever was said before
        m_sSaveFailureToShow.clear();
        AutoSave();
        if (!m_sSaveFailureToShow.empty()) {
            closedByWindow = false;
            RaiseSaveFailureBox();
            return;
        }
    }
    Fw::AppBase::Shutdown();
}

bool GameApp::LoadGame(const std::string& path)
{
    m_bSaveSetAside = false;
    // No autosave while loading: leaving a running scene would write the game in memory over
    // the very file about to be read.
    struct LoadingScope {
        bool& flag;
        explicit LoadingScope(bool& f) : flag(f) { flag = true; }
        ~LoadingScope() { flag = false; }
    } loading(m_bLoadingSave);
    SwitchState(STATE_NONE, true);
    // A found window left open stays open only in memory: its layout went with the scene, and
    // a stale open flag would keep the journal, the map and the autosave at quit shut for good.
    m_foundWindow.Forget();

    TiXmlDocument doc;
    std::vector<std::string> notes;
    const bool ok = ReadSaveDocument(doc, path, &notes);
    // Why it cannot be used: the reader's refusal (its last note), or what the document lacks.
    std::string why;
    if (!ok && !notes.empty()) {
        why = notes.back();
        notes.pop_back();
    } else if (ok) {
        why = WhyNoSaveGame(doc);
    }
    for (const std::string& n : notes)
        Fw::WarnOut("SaveGame: %s: %s\n", path.c_str(), n.c_str());
    if (!ok || !why.empty()) {
        // Kept for the player to recover instead of being emptied; the game starts afresh.
        m_bSaveSetAside = SetUnusableSaveAside(path, why);
        ResetSaveDocument();
        return false;
    }
    m_saveDoc = doc;
    TiXmlElement* root = GetSaveRootElement();

    // A file without "state" starts at the first scene.
    int state = STATE_SCREEN_01;
    root->QueryIntAttribute("state", &state);
    // A state out of the table, or one that restarts or quits the program, is no place to resume.
    const char* name = GetStateName(state);
    if (!name || !*name || state == STATE_NONE || state == STATE_INIT || state == STATE_EXIT)
        state = STATE_SCREEN_01;

    const std::string ini = ProfileIniPath(*this);
    if (m_pMenu)
        m_pMenu->m_difficulty = ini.empty() ? 0 : GetIniInt("Game", "Difficulty", 0, ini);

    bool flag = false;
    m_bSSPresent = ReadFlag(root, "m_bSSPresent", &flag) && flag;
    m_bMapPresent = ReadFlag(root, "m_bMapPresent", &flag) && flag;
    m_iCurrentGuidePage = 0;
    ReadXmlIntAttribute(root, "m_iCurrentGuidePage", &m_iCurrentGuidePage);
    // A page the guide does not have opens its contents page.
    if (m_iCurrentGuidePage < 0 || m_iCurrentGuidePage > TInGameMenu::GetGuideLastPage())
        m_iCurrentGuidePage = 0;

    m_journalTasks.clear();
    if (TiXmlElement* list = root->FirstChildElement("taskObjectsFoundList"))
        for (TiXmlElement* t = list->FirstChildElement("task"); t; t = t->NextSiblingElement("task"))
            if (const char* name = t->Attribute("name"))
                m_journalTasks.emplace_back(name, platform::Utf8PrefixLength(name, kXmlStringAttributeMax));

    // Every scene learns its progress number now; the rest is restored when it is entered.
    std::vector<std::pair<int, THiddenObjectGame*>> ordered;
    for (size_t i = 0; i < m_scenes.size(); ++i)
        if (m_scenes[i])
            ordered.emplace_back(m_sceneStates[i], m_scenes[i]);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [sceneState, scene] : ordered)
        scene->LoadState(true);

    m_tutorialWindow.Load(GetSaveRootElement());
    SwitchState(state, true);
    m_inventory.Load();
    m_cursor.Load(GetSaveRootElement());
    m_hintManager.Load();
    if (hxManager* m = hxManager::Get())
        m->UpdateVideoFrames();
    return true;
}

void GameApp::ResetProgress()
{
    const std::string path = m_pMenu ? m_pMenu->GetSaveFilePath() : std::string();
    // Emptied as it is written: through a temporary file, never through what is not a file.
    if (!path.empty() && !platform::WriteFileAtomically(path, std::string_view()))
        Fw::WarnOut("SaveGame: cannot empty %s: %s\n", path.c_str(), platform::LastWriteError(errno).c_str());
    ResetSaveDocument();
}

void GameApp::ReadMainStoryProgress(bool& seFinished, bool& progressScr1, bool& progressScr7)
{
    seFinished = progressScr1 = progressScr7 = false;
    if (!m_pMenu)
        return;
    const std::string name = m_pMenu->GetPlayerName();
    if (!IsSafePlayerName(name))
        return;
    TiXmlDocument doc;
    if (!ReadSaveDocument(doc, GetUserDataFolder() + ProfileFileName(name) + "_se.xml"))
        return;
    const TiXmlElement* root = doc.FirstChildElement("GameApp");
    if (!root)
        return;
    ReadFlag(root, "SEFinished", &seFinished);
    ReadFlag(root, "ProgressScr1", &progressScr1);
    ReadFlag(root, "ProgressScr7", &progressScr7);
}

int GameApp::ReadCurrentChapter()
{
    const std::string path = m_pMenu ? m_pMenu->m_login.GetSaveFilePath() : std::string();
    TiXmlDocument doc;
    if (path.empty() || !ReadSaveDocument(doc, path))
        return 0;
    int chapter = 0;
    ReadXmlIntAttribute(doc.FirstChildElement("GameApp"), "CurrentChapter", &chapter);
    return chapter;
}
