// Demo recording and playback of the application object: the demo file, the bit-packed
// event stream, the synchronisation of answers from the outside world, and the player
// that hands recorded input back to the widget manager at the recorded update numbers.
#include "app/AppBase.h"

#include "app/Globals.h"
#include "app/Profiler.h"
#include "app/WidgetManager.h"
#include "base/ByteOrder.h"
#include "base/Utils.h"
#include "platform/AtomicFile.h"
#include "platform/UserFolders.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace Fw {

using namespace platform;

namespace {

constexpr uint32_t kDemoMagic = 0x42BEEF78;
constexpr uint32_t kDemoVersion = 2;
constexpr const char* kInvalidDemo = "Invalid demo file.";

// Input events (1-bit kind).
constexpr int kInputRelativeMove = 0;
constexpr int kInputButton = 1;
// Command events (5-bit kind).
constexpr int kCmdAbsoluteMove = 0;
constexpr int kCmdActivation = 1;
constexpr int kCmdMinimize = 2;
constexpr int kCmdKeyDown = 3;
constexpr int kCmdKeyUp = 4;
constexpr int kCmdChar = 5;
constexpr int kCmdClose = 6;
constexpr int kCmdMouseEntered = kDemoMouseEntered;
constexpr int kCmdMouseLeft = kDemoMouseLeft;
constexpr int kCmdLoadingDone = 9;
constexpr int kCmdSync = 18;
constexpr int kCmdWheel = 21;
constexpr int kCmdDisplay = 23;
constexpr int kCmdFiller = 31;

// Every program with an application object links the program-wide objects, which the
// demo's random seed and the developer tools rely on.
[[maybe_unused]] const bool kProgramGlobals = ProgramGlobalsReady();

// A move of this many pixels on either axis is stored as an absolute position.
constexpr int kAbsoluteMoveDistance = 32;

void BeginCommand(AppBase& app, int kind)
{
    app.WriteDemoSync();
    app.demoBuffer.WriteBits(0, 1);
    app.demoBuffer.WriteBits(uint32_t(kind), 5);
}

void BeginInput(AppBase& app, int kind)
{
    app.WriteDemoSync();
    app.demoBuffer.WriteBits(1, 1);
    app.demoBuffer.WriteBits(uint32_t(kind), 1);
}

// Playback of a caller's event: its header may have been read ahead by the player.
void TakeCallerEvent(AppBase& app)
{
    if (app.demoHeaderPending)
        app.ReadDemoEventHeader();
    app.demoHeaderPending = true;
}

// Payload size of an event the player applies; -1 for a character event, whose size
// depends on its first bit.
int PayloadBits(bool input, int kind)
{
    if (input)
        return kind == kInputRelativeMove ? 12 : 4;
    switch (kind) {
    case kCmdAbsoluteMove: return 24;
    case kCmdActivation: return 1;
    case kCmdMinimize:
    case kCmdKeyDown:
    case kCmdKeyUp:
    case kCmdWheel: return 8;
    case kCmdChar: return -1;
    case kCmdDisplay: return 16;
    default: return 0;
    }
}

// Marks the rest of the stream as used up: a damaged or cut-off event is never applied.
void EndDemoStream(AppBase& app)
{
    app.demoBuffer.setReadBitPos(app.demoBuffer.dataBitCount());
    app.demoHeaderPending = true;
}

void ApplyDemoEvent(AppBase& app)
{
    Buffer& b = app.demoBuffer;
    WidgetManager* wm = app.widgetManager;
    int need = PayloadBits(app.demoEventIsInput, app.demoEventKind);
    if (need < 0)
        need = b.BitsLeft() >= 1 && (b.data[size_t(b.readBitPos() / 8)] >> (b.readBitPos() % 8) & 1) ? 17 : 9;
    if (b.BitsLeft() < need) {
        EndDemoStream(app);
        return;
    }
    if (app.demoEventIsInput) {
        if (app.demoEventKind == kInputRelativeMove) {
            const int dx = int(b.ReadBits(6, true));
            const int dy = int(b.ReadBits(6, true));
            app.demoMouseX += dx;
            app.demoMouseY += dy;
            wm->MouseMove(app.demoMouseX, app.demoMouseY);
        } else {
            const bool down = b.ReadBits(1) != 0;
            const int code = int(b.ReadBits(3, true));
            // The live input moves the pointer before every button, also where it already
            // is (a drag while a button is held); the replay does the same.
            wm->MouseMove(app.demoMouseX, app.demoMouseY);
            if (down)
                wm->MouseDown(app.demoMouseX, app.demoMouseY, code);
            else
                wm->MouseUp(app.demoMouseX, app.demoMouseY, code);
        }
        return;
    }
    switch (app.demoEventKind) {
    case kCmdAbsoluteMove:
        app.demoMouseX = int(b.ReadBits(12));
        app.demoMouseY = int(b.ReadBits(12));
        wm->MouseMove(app.demoMouseX, app.demoMouseY);
        break;
    case kCmdActivation:
        app.active = b.ReadBits(1) != 0;
        app.UpdateFocusState();
        if (app.active && !app.isWindowed)
            wm->InvalidateAll();
        if (app.urlOpenPending && !app.active)
            app.OnUrlOpened(app.pendingUrl);
        break;
    case kCmdMinimize: {
        const bool minimized = b.ReadByte() != 0;
        if (!app.shuttingDown && minimized != app.minimized) {
            app.minimized = minimized;
            if (minimized) {
                app.Mute(true);
            } else {
                app.Unmute(true);
                wm->InvalidateAll();
            }
            app.UpdateFocusState();
        }
        break;
    }
    case kCmdKeyDown: wm->KeyDown(int(b.ReadBits(8))); break;
    case kCmdKeyUp: wm->KeyUp(int(b.ReadBits(8))); break;
    case kCmdChar: {
        const bool wide = b.ReadBits(1) != 0;
        wm->KeyChar(char(uint8_t(b.ReadBits(wide ? 16 : 8))));
        break;
    }
    case kCmdClose: app.Shutdown(); break;
    case kCmdMouseEntered:
        app.mouseInWindow = true;
        app.OnSetCursor();
        break;
    case kCmdMouseLeft:
        wm->mouseIn = false;
        if (wm->overWidget)
            wm->MouseExit();
        app.mouseInWindow = false;
        app.OnSetCursor();
        break;
    case kCmdLoadingDone: app.demoLoadingDone = true; break;
    case kCmdWheel: wm->MouseWheel(int(b.ReadBits(8, true))); break;
    case kCmdDisplay:
        app.windowedSetting = b.ReadByte() != 0;
        app.refreshRate = b.ReadByte();
        break;
    default: break; // filler, and kinds without payload
    }
}

// Reads the file's header fields within the bytes actually present.
class HeaderReader {
public:
    explicit HeaderReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    size_t Left() const { return m_bytes.size() - m_pos; }
    size_t Pos() const { return m_pos; }
    bool U32(uint32_t& v)
    {
        if (Left() < 4)
            return false;
        v = LoadLE32(m_bytes.data() + m_pos);
        m_pos += 4;
        return true;
    }
    bool U16(uint32_t& v)
    {
        if (Left() < 2)
            return false;
        v = LoadLE16(m_bytes.data() + m_pos);
        m_pos += 2;
        return true;
    }
    bool Text(size_t n, std::string& s)
    {
        if (Left() < n)
            return false;
        s.assign(m_bytes.begin() + std::ptrdiff_t(m_pos), m_bytes.begin() + std::ptrdiff_t(m_pos + n));
        m_pos += n;
        return true;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos = 0;
};

// The marker block: a count, then per marker a 16-bit-length name and an update count.
// Every field must lie inside the block.
bool ParseMarkerBlock(const std::vector<uint8_t>& block, std::list<std::pair<std::string, int>>& markers)
{
    HeaderReader r(block);
    uint32_t count = 0;
    if (!r.U32(count) || int32_t(count) < 0)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        std::string name;
        uint32_t update = 0;
        if (!r.U16(length) || int16_t(uint16_t(length)) < 0 || !r.Text(length, name) || !r.U32(update))
            return false;
        markers.emplace_back(name, int(update));
    }
    return true;
}

} // namespace

bool AppBase::ReadDemoFile(std::string* error)
{
    auto fail = [&](const std::string& text) {
        if (error)
            *error = text;
        return false;
    };
    // A folder opens like a file here, and reading it throws.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(demoFileName), ec))
        return fail("Demo file not found: " + demoFileName);
    std::ifstream in(std::filesystem::path(demoFileName), std::ios::binary);
    if (!in)
        return fail("Demo file not found: " + demoFileName);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    HeaderReader r(bytes);

    uint32_t magic = 0;
    if (!r.U32(magic) || magic != kDemoMagic)
        return fail(kInvalidDemo);
    uint32_t version = 0;
    uint32_t seed = 0;
    if (!r.U32(version) || !r.U32(seed))
        return fail(kInvalidDemo);
    randomSeed = seed;
    SeedRandomGenerator(randomSeed);

    // The whole stored text is read, however long, so that the fields after it are read
    // from their own position.
    uint32_t textLength = 0;
    std::string text;
    if (!r.U16(textLength) || !r.Text(textLength, text))
        return fail(kInvalidDemo);
    if (text != versionText)
        return fail("This demo file appears to be for '" + text + "'");

    int64_t remaining = int64_t(r.Left());
    std::list<std::pair<std::string, int>> markers;
    if (version >= 2) {
        uint32_t blockLength = 0;
        if (!r.U32(blockLength))
            return fail(kInvalidDemo);
        remaining -= 4;
        if (int64_t(blockLength) >= remaining)
            return fail(kInvalidDemo);
        std::string block;
        r.Text(blockLength, block);
        const std::vector<uint8_t> blockBytes(block.begin(), block.end());
        if (!ParseMarkerBlock(blockBytes, markers))
            return fail(kInvalidDemo);
        remaining -= blockLength;
    }
    uint32_t length = 0;
    if (!r.U32(length))
        return fail(kInvalidDemo);
    remaining -= 4;
    // The stream's bit positions are ints.
    if (remaining <= 0 || remaining > int64_t(INT32_MAX / 8))
        return fail(kInvalidDemo);
    demoLength = int(length);
    demoMarkers.splice(demoMarkers.end(), markers);
    demoBuffer.Clear();
    demoBuffer.Assign(bytes.data() + r.Pos(), size_t(remaining));
    demoBuffer.setReadBitPos(0);
    demoNextUpdate = 0;
    demoHeaderPending = true;
    return true;
}

void AppBase::WriteDemoFile()
{
    if (!recordingDemo)
        return;
    std::vector<uint8_t> out;
    AppendLE32(out, kDemoMagic);
    AppendLE32(out, kDemoVersion);
    AppendLE32(out, randomSeed);
    // The text field holds at most 65535 bytes; a longer text is stored cut so that the
    // file stays readable.
    const std::string text = versionText.substr(0, 0xFFFF);
    out.push_back(uint8_t(text.size()));
    out.push_back(uint8_t(text.size() >> 8));
    out.insert(out.end(), text.begin(), text.end());
    Buffer block;
    block.WriteInt32(uint32_t(demoMarkers.size()));
    for (const auto& [name, update] : demoMarkers) {
        block.WriteString(name.substr(0, size_t(Buffer::kMaxStringLength)));
        block.WriteInt32(uint32_t(update));
    }
    AppendLE32(out, uint32_t(block.data.size()));
    out.insert(out.end(), block.data.begin(), block.data.end());
    AppendLE32(out, uint32_t(updateCount));
    out.insert(out.end(), demoBuffer.data.begin(), demoBuffer.data.end());

    // Written beside the target and renamed over it only once every byte is on disk, so a
    // full disk or an interrupted write leaves the previous recording as it was.
    // A missing folder is made only where it is this user's (a start as root with a user's
    // HOME makes nothing in that home); an existing one, /tmp or another's, is written in.
    const std::filesystem::path target(demoFileName);
    std::error_code ec;
    const platform::UserFolderResult folder = target.has_parent_path() && !std::filesystem::is_directory(target.parent_path(), ec)
                                                  ? platform::MakeUserFolder(target.parent_path())
                                                  : platform::UserFolderResult{platform::UserFolderResult::Ready, {}};
    if (folder.Usable() &&
        platform::WriteFileAtomically(target, std::string_view(reinterpret_cast<const char*>(out.data()), out.size())))
        return;
    // A recording is worth nothing if its loss goes unnoticed.
    const std::string reason = folder.Usable() ? platform::LastWriteError(errno) : folder.why;
    Fw::WarnOut("Demo: cannot write %s: %s\n", demoFileName.c_str(), reason.c_str());
    const std::string message = "The demo could not be written to \"" + demoFileName + "\": " + reason + ".";
    // The recording is written as the application is torn down, after its window and widgets.
    if (hwnd && widgetManager)
        ShowMessageBox(message, title, kMbOk | kMbIconError);
    else
        platform::WindowSystem::Current().MessageBox(nullptr, message, title, kMbOk | kMbIconError);
}

void AppBase::DemoSyncBuffer(Buffer& buffer)
{
    if (playingDemo) {
        if (closedByWindow)
            return;
        TakeCallerEvent(*this);
        const uint32_t n = demoBuffer.ReadInt32();
        buffer.Clear();
        // A damaged count is trusted only as far as the stream reaches.
        const uint32_t available = uint32_t(demoBuffer.BitsLeft() / 8);
        const uint32_t take = n < available ? n : available;
        for (uint32_t i = 0; i < take; ++i)
            buffer.WriteByte(demoBuffer.ReadByte());
        buffer.setReadBitPos(0);
        return;
    }
    if (recordingDemo) {
        BeginCommand(*this, kCmdSync);
        const uint32_t n = uint32_t((buffer.dataBitCount() + 7) / 8);
        demoBuffer.WriteInt32(n);
        demoBuffer.WriteBytes(buffer.data.data(), int(n));
    }
}

void AppBase::DemoSyncString(std::string& text)
{
    // Outside a demo nothing is recorded or replayed, so the text stays whole even where
    // the buffer's 16-bit length could not carry it.
    if (!playingDemo && !recordingDemo)
        return;
    Buffer b;
    b.WriteString(text);
    DemoSyncBuffer(b);
    b.setReadBitPos(0);
    text = b.ReadString();
}

void AppBase::DemoSyncBool(bool& value)
{
    Buffer b;
    b.WriteByte(value ? 1 : 0);
    DemoSyncBuffer(b);
    b.setReadBitPos(0);
    value = b.ReadByte() != 0;
}

void AppBase::WriteDemoSync()
{
    while (updateCount - demoNextUpdate > 15) {
        demoBuffer.WriteBits(15, 4);
        demoBuffer.WriteBits(0, 1);
        demoBuffer.WriteBits(kCmdFiller, 5);
        demoNextUpdate += 15;
    }
    const int delta = updateCount > demoNextUpdate ? updateCount - demoNextUpdate : 0;
    demoBuffer.WriteBits(uint32_t(delta), 4);
    demoNextUpdate = updateCount;
}

bool AppBase::ReadDemoEventHeader()
{
    demoEventStart = demoBuffer.readBitPos();
    const uint32_t delta = demoBuffer.ReadBits(4);
    demoEventIsInput = demoBuffer.ReadBits(1) != 0;
    demoEventKind = int(demoBuffer.ReadBits(demoEventIsInput ? 1 : 5));
    const int headerBits = 5 + (demoEventIsInput ? 1 : 5);
    if (demoBuffer.readBitPos() - demoEventStart < headerBits) {
        // The stream ends inside this header (the padding of its last byte): no event.
        EndDemoStream(*this);
        return false;
    }
    demoNextUpdate += int(delta);
    ++demoEventCount;
    demoHeaderPending = false;
    return updateCount == demoNextUpdate;
}

void AppBase::ProcessDemoPlayback()
{
    if (!playingDemo)
        return;
    // A header read ahead is still applied when the stream ends right after it (an event
    // without payload, such as the close event, can be the last one).
    while (!shuttingDown && updateCount == demoNextUpdate && (!demoHeaderPending || demoBuffer.BitsLeft() > 0)) {
        if (demoHeaderPending && !ReadDemoEventHeader())
            break;
        demoHeaderPending = true;
        ApplyDemoEvent(*this);
    }
}

void AppBase::RecordDemoLoadingDone()
{
    if (recordingDemo)
        RecordDemoCommand(kCmdLoadingDone);
}

void AppBase::RecordDemoCommand(int kind)
{
    if (recordingDemo)
        BeginCommand(*this, kind);
}

void AppBase::SetRefreshRate(int hz)
{
    refreshRate = hz;
    if (recordingDemo) {
        BeginCommand(*this, kCmdDisplay);
        demoBuffer.WriteByte(windowedSetting ? 1 : 0);
        demoBuffer.WriteByte(uint8_t(hz));
    }
}

void AppBase::TakeFirstDemoDisplayEvent()
{
    if (!playingDemo)
        return;
    TakeCallerEvent(*this);
    windowedSetting = demoBuffer.ReadByte() != 0;
    refreshRate = demoBuffer.ReadByte();
}

void AppBase::AddDemoMarker(const std::string& name)
{
    if (recordingDemo)
        demoMarkers.emplace_back(name, updateCount);
}

void AppBase::RecordDemoMessage(const QueuedMessage& q)
{
    if (!recordingDemo || shuttingDown)
        return;
    switch (q.message) {
    case WM_SIZE:
        BeginCommand(*this, kCmdMinimize);
        demoBuffer.WriteByte(q.wparam == SIZE_MINIMIZED ? 1 : 0);
        return;
    case WM_CLOSE:
        if (q.hwnd == hwnd)
            BeginCommand(*this, kCmdClose);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        BeginCommand(*this, q.message == WM_KEYDOWN || q.message == WM_SYSKEYDOWN ? kCmdKeyDown : kCmdKeyUp);
        demoBuffer.WriteBits(uint32_t(q.wparam & 0xFF), 8);
        return;
    case WM_CHAR:
        BeginCommand(*this, kCmdChar);
        demoBuffer.WriteBits(0, 1);
        demoBuffer.WriteBits(uint32_t(q.wparam & 0xFF), 8);
        return;
    case WM_MOUSEWHEEL:
        BeginCommand(*this, kCmdWheel);
        demoBuffer.WriteBits(uint32_t(SignedHi(q.wparam) / WHEEL_DELTA) & 0xFF, 8);
        return;
    default: break;
    }
    int code = 0;
    bool down = false;
    switch (q.message) {
    case WM_MOUSEMOVE: break;
    case WM_LBUTTONDOWN: code = 1; down = true; break;
    case WM_LBUTTONUP: code = 1; break;
    case WM_LBUTTONDBLCLK: code = 2; down = true; break;
    case WM_RBUTTONDOWN: code = -1; down = true; break;
    case WM_RBUTTONUP: code = -1; break;
    case WM_RBUTTONDBLCLK: code = -2; down = true; break;
    case WM_MBUTTONDOWN: code = 3; down = true; break;
    case WM_MBUTTONUP: code = 3; break;
    default: return; // not an event of the demo
    }
    const int x = SignedLo(uintptr_t(q.lparam));
    const int y = SignedHi(uintptr_t(q.lparam));
    const int dx = x - demoMouseX;
    const int dy = y - demoMouseY;
    if (dx >= kAbsoluteMoveDistance || dx <= -kAbsoluteMoveDistance || dy >= kAbsoluteMoveDistance ||
        dy <= -kAbsoluteMoveDistance) {
        BeginCommand(*this, kCmdAbsoluteMove);
        demoBuffer.WriteBits(uint32_t(x) & 0xFFF, 12);
        demoBuffer.WriteBits(uint32_t(y) & 0xFFF, 12);
    } else if (dx != 0 || dy != 0) {
        BeginInput(*this, kInputRelativeMove);
        demoBuffer.WriteBits(uint32_t(dx) & 0x3F, 6);
        demoBuffer.WriteBits(uint32_t(dy) & 0x3F, 6);
    }
    if (code != 0) {
        BeginInput(*this, kInputButton);
        demoBuffer.WriteBits(down ? 1 : 0, 1);
        demoBuffer.WriteBits(uint32_t(code) & 7, 3);
    }
    demoMouseX = x;
    demoMouseY = y;
}

} // namespace Fw
