// Demo files and their event stream: the encoding of every recorded event, the file reader
// with damaged files, and recording a session that replays to the same state.
#include "TestApp.h"
#include "WindowAppFixture.h"

#include "app/DemoControls.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowCodes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using namespace platform;
using gvtest::TestApp;

// One expected bit field: its width, its value, and whether the top bit is a sign. Three bits 111
// read as -1 when signed and as 7 when not.
struct Field {
    int bits;
    int value;
    bool isSigned = false;
};
using Fields = std::vector<Field>;

// Reads the stream from the start and compares every field; nothing but the padding of
// the last byte may follow.
void ExpectStream(Fw::Buffer& b, const Fields& fields)
{
    b.setReadBitPos(0);
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(int(b.ReadBits(fields[i].bits, fields[i].isSigned)), fields[i].value) << "field " << i;
    // The shortest event in these tests takes 10 bits, so an unexpected extra one would leave at
    // least 8 bits and fail here.
    EXPECT_LT(b.BitsLeft(), 8);
}

// Header of a command: 4 bits of updates since the previous event, a 0 bit, then a 5-bit kind, 10
// bits together.
Fields Cmd(int delta, int kind) { return {{4, delta}, {1, 0}, {5, kind}}; }
// Header of a short mouse event, marked by a 1 bit: kind 0 is a relative move, kind 1 a button. It
// takes 6 bits before its payload.
Fields In(int delta, int kind) { return {{4, delta}, {1, 1}, {1, kind}}; }
Fields operator+(Fields a, const Fields& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Packs a position like a Windows LPARAM, x in the low 16 bits and y above. The narrowing casts
// stop the sign of a negative x from spilling into y: (-5, 10) becomes 0x000AFFFB.
intptr_t Pos(int x, int y) { return intptr_t(uint32_t(uint16_t(int16_t(x))) | uint32_t(uint16_t(int16_t(y))) << 16); }

class DemoEncoding : public ::testing::Test {
protected:
    void SetUp() override { app.recordingDemo = true; }
    // The application writes its demo on destruction while it is still recording, so the flag is
    // cleared before app goes.
    void TearDown() override { app.recordingDemo = false; }
    // Declared before app, so the headless window system exists when the application is built and
    // outlives it.
    ScopedWindowSystem ws{Backend::Headless};
    TestApp app;
};

// A header holds a gap of at most 15 updates. The gap of 40 becomes two fillers of kind 31 with 15
// updates apiece and the real command with the last 10; the gap of exactly 15 from 40 to 55 needs
// no filler.
TEST_F(DemoEncoding, LongGapsAreBridgedByFillerEvents)
{
    app.RecordDemoCommand(9);
    app.updateCount = 40;
    app.RecordDemoCommand(6);
    app.updateCount = 55;
    app.RecordDemoCommand(6);
    ExpectStream(app.demoBuffer, Cmd(0, 9) + Cmd(15, 31) + Cmd(15, 31) + Cmd(10, 6) + Cmd(15, 6));
    EXPECT_EQ(app.demoNextUpdate, 55);
}

TEST_F(DemoEncoding, MouseMessagesAsRelativeOrAbsoluteMovesAndButtons)
{
    struct Case {
        const char* what;
        uint32_t message;
        int x, y;
        Fields expected;
    };
    const Fields none;
    // Starting at (100, 100), offsets of 31 and -31 still fit six signed bits, while 32 does not
    // and switches to 12-bit absolute coordinates. A button away from the last position first
    // records the move. Its payload is a down bit and three signed bits: 1 and 2 for left single
    // and double, -1 and -2 for right, 3 for middle. In 12 bits -5 is 4096 - 5 = 4091.
    const Case cases[] = {
        {"small move", WM_MOUSEMOVE, 131, 69, In(0, 0) + Fields{{6, 31, true}, {6, -31, true}}},
        {"32 pixels", WM_MOUSEMOVE, 132, 100, Cmd(0, 0) + Fields{{12, 132}, {12, 100}}},
        {"unchanged", WM_MOUSEMOVE, 100, 100, none},
        {"left click far away", WM_LBUTTONDOWN, 140, 100,
         Cmd(0, 0) + Fields{{12, 140}, {12, 100}} + In(0, 1) + Fields{{1, 1}, {3, 1, true}}},
        {"left up nearby", WM_LBUTTONUP, 99, 100, In(0, 0) + Fields{{6, -1, true}, {6, 0, true}} + In(0, 1) + Fields{{1, 0}, {3, 1, true}}},
        {"left double", WM_LBUTTONDBLCLK, 100, 100, In(0, 1) + Fields{{1, 1}, {3, 2, true}}},
        {"right down", WM_RBUTTONDOWN, 100, 100, In(0, 1) + Fields{{1, 1}, {3, -1, true}}},
        {"right double", WM_RBUTTONDBLCLK, 100, 100, In(0, 1) + Fields{{1, 1}, {3, -2, true}}},
        {"middle up", WM_MBUTTONUP, 100, 100, In(0, 1) + Fields{{1, 0}, {3, 3, true}}},
        {"negative position", WM_MOUSEMOVE, -5, 10, Cmd(0, 0) + Fields{{12, 4091}, {12, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.demoBuffer.Clear();
        app.demoMouseX = 100;
        app.demoMouseY = 100;
        app.RecordDemoMessage({nullptr, c.message, 0, Pos(c.x, c.y)});
        ExpectStream(app.demoBuffer, c.expected);
        EXPECT_EQ(app.demoMouseX, c.x);
        EXPECT_EQ(app.demoMouseY, c.y);
    }
}

TEST_F(DemoEncoding, KeysCharactersWheelWindowEvents)
{
    struct Case {
        const char* what;
        Fw::QueuedMessage message;
        Fields expected;
    };
    // Messages with nullptr count as the application's own here, so another handle means a foreign
    // window, whose close must not be recorded.
    void* other = reinterpret_cast<void*>(uintptr_t(1));
    // A character keeps its low byte, so 0x1E9 is stored as 0xE9. The wheel distance is divided by
    // 120 and truncated toward zero: -240 gives -2, -119 gives 0, and the 0 is still recorded. A
    // size event stores just whether the window is minimised.
    const Case cases[] = {
        {"key down", {nullptr, WM_KEYDOWN, 0x41, 0}, Cmd(0, 3) + Fields{{8, 0x41}}},
        {"system key up", {nullptr, WM_SYSKEYUP, VK_MENU, 0}, Cmd(0, 4) + Fields{{8, VK_MENU}}},
        {"character", {nullptr, WM_CHAR, 0x1E9, 0}, Cmd(0, 5) + Fields{{1, 0}, {8, 0xE9}}},
        {"wheel down two notches", {nullptr, WM_MOUSEWHEEL, uintptr_t(uint16_t(-240)) << 16, 0},
         Cmd(0, 21) + Fields{{8, -2, true}}},
        {"wheel part notch", {nullptr, WM_MOUSEWHEEL, uintptr_t(uint16_t(-119)) << 16, 0},
         Cmd(0, 21) + Fields{{8, 0, true}}},
        {"wheel up", {nullptr, WM_MOUSEWHEEL, uintptr_t(120) << 16, 0}, Cmd(0, 21) + Fields{{8, 1, true}}},
        {"minimised", {nullptr, WM_SIZE, SIZE_MINIMIZED, 0}, Cmd(0, 2) + Fields{{8, 1}}},
        {"restored", {nullptr, WM_SIZE, 0, 0}, Cmd(0, 2) + Fields{{8, 0}}},
        {"close", {nullptr, WM_CLOSE, 0, 0}, Cmd(0, 6)},
        {"close of another window", {other, WM_CLOSE, 0, 0}, {}},
        {"timer", {nullptr, WM_TIMER, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.demoBuffer.Clear();
        app.RecordDemoMessage(c.message);
        ExpectStream(app.demoBuffer, c.expected);
    }
}

TEST_F(DemoEncoding, DisplayAndSynchronisationEvents)
{
    app.windowedSetting = true;
    app.SetRefreshRate(300);
    std::string text = "ab";
    app.DemoSyncString(text);
    // The display event stores the windowed flag and the low byte of the rate, 300 & 0xFF = 44.
    // The text follows as a byte block of length 4: two bytes for the text length, low byte first,
    // then its two characters.
    ExpectStream(app.demoBuffer, Cmd(0, 23) + Fields{{8, 1}, {8, 300 & 0xFF}} + Cmd(0, 18) +
                                     Fields{{32, 4}, {8, 2}, {8, 0}, {8, 'a'}, {8, 'b'}});
    EXPECT_EQ(text, "ab");
}

TEST_F(DemoEncoding, OutsideADemoSynchronisationLeavesTextsWhole)
{
    app.recordingDemo = false;
    app.playingDemo = false;
    // The sizes sit around the limits of a 16-bit length: 0x8000 is the first that would turn
    // negative when signed, and 70000 does not fit at all, leaving 4464 if cut.
    for (size_t n : {size_t(0), size_t(5), size_t(0x7FFF), size_t(0x8000), size_t(70000)}) {
        std::string text(n, 'x');
        if (n > 0)
            text.back() = 'y';
        const std::string before = text;
        app.DemoSyncString(text);
        EXPECT_EQ(text, before) << n;
    }
}

// ---- the file ----

std::string Le32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += char(uint8_t(v >> (8 * i)));
    return s;
}
std::string Le16(uint32_t v) { return std::string{char(uint8_t(v)), char(uint8_t(v >> 8))}; }
// The count is passed apart from the markers, so a case can claim more markers than it contains.
// An entry is a 16-bit name length, the name and a 32-bit update.
std::string MarkerBlock(uint32_t count, const std::vector<std::pair<std::string, int>>& markers)
{
    std::string s = Le32(count);
    for (const auto& [name, update] : markers)
        s += Le16(uint32_t(name.size())) + name + Le32(uint32_t(update));
    return s;
}
// Builds a file by hand, independent of the application's writer: magic, version, seed 1234, the
// program's version text with its length, the marker block with its length from version 2 on, the
// demo length, and the event stream.
std::string DemoBytes(uint32_t version, const std::string& text, const std::string& block, uint32_t length,
                      const std::string& stream, uint32_t magic = 0x42BEEF78)
{
    std::string s = Le32(magic) + Le32(version) + Le32(1234) + Le16(uint32_t(text.size())) + text;
    if (version >= 2)
        s += Le32(uint32_t(block.size())) + block;
    return s + Le32(length) + stream;
}

class DemoFile : public ::testing::Test {
protected:
    std::string Write(const std::string& bytes)
    {
        const std::string path = (dir / "case.dmo").string();
        gvtest::WriteFile(path, bytes);
        return path;
    }
    ScopedWindowSystem ws{Backend::Headless};
    gvtest::TempDir dir;
};

TEST_F(DemoFile, WrittenFileReadsBackWithSeedMarkersLengthAndStream)
{
    const std::string path = (dir / "rec.dmo").string();
    std::vector<uint8_t> stream;
    {
        TestApp rec;
        rec.recordingDemo = true;
        rec.demoFileName = path;
        rec.versionText = "1.2.3";
        rec.randomSeed = 777;
        rec.RecordDemoCommand(9);
        rec.updateCount = 12;
        rec.AddDemoMarker("Chapter 1");
        rec.RecordDemoMessage({nullptr, WM_KEYDOWN, 0x20, 0});
        // No event follows, so the expected length of 30 comes from the update count at the time
        // of writing, not from the last event at update 12.
        rec.updateCount = 30;
        stream = rec.demoBuffer.data;
    } // the destructor writes the file
    TestApp play;
    play.demoFileName = path;
    // Must equal the recording's text, or ReadDemoFile refuses the file as made for another
    // program.
    play.versionText = "1.2.3";
    std::string error;
    ASSERT_TRUE(play.ReadDemoFile(&error)) << error;
    EXPECT_EQ(play.randomSeed, 777u);
    EXPECT_EQ(play.demoLength, 30);
    ASSERT_EQ(play.demoMarkers.size(), 1u);
    EXPECT_EQ(play.demoMarkers.front(), std::make_pair(std::string("Chapter 1"), 12));
    EXPECT_EQ(play.demoBuffer.data, stream);
    EXPECT_EQ(play.demoBuffer.readBitPos(), 0);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(DemoFile, DamagedOrForeignFilesAreRefused)
{
    const std::string program = "2.0";
    const std::string stream = "\x05";
    const std::string goodBlock = MarkerBlock(1, {{"m", 5}});
    const std::string invalid = "Invalid demo file.";
    struct Case {
        const char* what;
        std::string bytes;
        std::string error; // empty: accepted
        std::string version = "2.0";
    };
    // Lengths and counts that exceed the bytes present have to be refused. The cut header stops
    // inside the seed, which spans bytes 8 to 11. The block claiming 12 bytes has 8 behind its
    // length field. A block length of 0xFFFFFFF0 added in 32 bits to the offset 21 where the block
    // starts would wrap to 5. An empty event stream is refused as well, though the fields before
    // it are in order.
    const Case cases[] = {
        {"good", DemoBytes(2, program, goodBlock, 9, stream), ""},
        {"version 1 has no marker block", DemoBytes(1, program, "", 9, stream), ""},
        {"wrong magic", DemoBytes(2, program, goodBlock, 9, stream, 0x42BEEF79), invalid},
        {"three bytes", "\x78\xEF\xBE", invalid},
        {"header cut in the seed", DemoBytes(2, program, goodBlock, 9, stream).substr(0, 10), invalid},
        {"other program", DemoBytes(2, "1.0", goodBlock, 9, stream), "This demo file appears to be for '1.0'"},
        // A long text is read whole, so the fields after it are found where they are.
        {"long version text", DemoBytes(2, std::string(300, 'v'), goodBlock, 9, stream), "", std::string(300, 'v')},
        {"version text past the end", (Le32(0x42BEEF78) + Le32(2) + Le32(1) + Le16(5000) + "2.0"), invalid},
        {"ends after the demo length", DemoBytes(2, program, goodBlock, 9, ""), invalid},
        {"marker block as long as the rest", Le32(0x42BEEF78) + Le32(2) + Le32(1) + Le16(3) + program + Le32(12) +
                                                 MarkerBlock(0, {}) + Le32(9),
         invalid},
        {"huge marker count", DemoBytes(2, program, MarkerBlock(0x7FFFFFFF, {{"m", 5}}), 9, stream), invalid},
        {"negative marker count", DemoBytes(2, program, MarkerBlock(0xFFFFFFFF, {}), 9, stream), invalid},
        {"fewer markers than counted", DemoBytes(2, program, MarkerBlock(2, {{"m", 5}}), 9, stream), invalid},
        {"marker name past the block", DemoBytes(2, program, Le32(1) + Le16(200) + "abc", 9, stream), invalid},
        {"huge block length", Le32(0x42BEEF78) + Le32(2) + Le32(1) + Le16(3) + program + Le32(0xFFFFFFF0) + stream,
         invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestApp play;
        play.demoFileName = Write(c.bytes);
        play.versionText = c.version;
        std::string error;
        const bool ok = play.ReadDemoFile(&error);
        EXPECT_EQ(ok, c.error.empty());
        if (!c.error.empty()) {
            EXPECT_EQ(error, c.error);
        }
        if (ok) {
            EXPECT_EQ(play.demoLength, 9);
        }
    }
}

TEST_F(DemoFile, MissingFileOrAFolderIsNamed)
{
    // Opening a folder for reading succeeds on some systems, so one is tried as well as a name
    // that does not exist; both give the same message.
    std::filesystem::create_directory(dir / "folder.dmo");
    for (const char* name : {"none.dmo", "folder.dmo"}) {
        TestApp play;
        play.demoFileName = (dir / name).string();
        std::string error;
        EXPECT_FALSE(play.ReadDemoFile(&error));
        EXPECT_EQ(error, "Demo file not found: " + play.demoFileName);
    }
}

// The recording is written as the application ends; when that fails the player is told
// which file was lost and why, and the previous recording stays whole.
TEST_F(DemoFile, RecordingOntoAFullDiskKeepsThePreviousDemoAndSaysSo)
{
    const std::string path = (dir / "rec.dmo").string();
    gvtest::WriteFile(path, "previous recording");
    auto& headless = static_cast<HeadlessWindowBackend&>(ws->GetBackend());
    const size_t before = headless.MessageBoxes().size();
    {
        // Declared before rec and therefore destroyed after it, so the disk is still full when the
        // destructor of rec tries to write.
        gvtest::ScopedFullDisk full;
        TestApp rec;
        rec.recordingDemo = true;
        rec.demoFileName = path;
        rec.RecordDemoCommand(9);
    }
    EXPECT_EQ(gvtest::ReadFile(path), "previous recording");
    EXPECT_EQ(gvtest::ListFolder(dir.Path()), std::vector<std::string>{"rec.dmo"}); // no temporary file left
    ASSERT_EQ(headless.MessageBoxes().size(), before + 1);
    const std::string& text = headless.MessageBoxes().back().text;
    EXPECT_NE(text.find(path), std::string::npos) << text;
    // The simulated full disk fails with EFBIG, and the message must carry the system's text for
    // it.
    EXPECT_NE(text.find(std::strerror(EFBIG)), std::string::npos) << text;
}

TEST_F(DemoFile, RecordingIntoAMissingFolderCreatesIt)
{
    const std::filesystem::path path = dir / "new" / "folder" / "rec.dmo";
    {
        TestApp rec;
        rec.recordingDemo = true;
        rec.demoFileName = path.string();
        rec.RecordDemoCommand(9);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

// ---- playback of single events ----

class DemoPlayback : public ::testing::Test {
protected:
    // One application records and the other plays. The focused widget logs what playback delivers,
    // and both use the same registry key, so their registry calls name the same values.
    void SetUp() override
    {
        widget.wantsFocus = true;
        rec.recordingDemo = true;
        play.widgetManager->AddChild(&widget);
        play.widgetManager->SetFocus(&widget);
        play.registryKey = rec.registryKey = "GravenmoorDemoTest";
    }
    void TearDown() override
    {
        // The widget is declared after play and destroyed before it, so the manager must let go of
        // it first.
        play.widgetManager->RemoveChild(&widget);
        rec.recordingDemo = false; // nothing to write
    }
    // Hands the recorded stream to the player as a file would.
    void StartPlayback()
    {
        play.demoBuffer.Assign(rec.demoBuffer.data.data(), rec.demoBuffer.data.size());
        play.playingDemo = true;
        log.clear();
    }
    std::vector<std::string> InputEvents() const
    {
        std::vector<std::string> out;
        for (const std::string& e : log)
            if (e.find("update") == std::string::npos && e.find("focus") == std::string::npos)
                out.push_back(e);
        return out;
    }

    ScopedWindowSystem ws{Backend::Headless};
    TestApp rec;
    TestApp play;
    std::vector<std::string> log;
    gvtest::RecWidget widget{"w", &log, 0, 0, 10, 10};
};

TEST_F(DemoPlayback, PaddingOfTheLastByteIsNoEvent)
{
    // 18 bits of key-down event leave 6 zero bits, which would read as the start of an
    // absolute move to (0, 0).
    rec.RecordDemoMessage({nullptr, WM_KEYDOWN, 0x41, 0});
    StartPlayback();
    play.demoMouseX = play.demoMouseY = 500;
    for (int i = 0; i < 3; ++i)
        play.ProcessDemoPlayback();
    EXPECT_EQ(InputEvents(), std::vector<std::string>{"w:keydown 65"});
    EXPECT_EQ(play.demoMouseX, 500);
    EXPECT_EQ(play.demoEventCount, 1);
}

TEST_F(DemoPlayback, EventsWaitForTheirUpdate)
{
    rec.RecordDemoMessage({nullptr, WM_KEYDOWN, 0x41, 0});
    rec.updateCount = 3;
    rec.RecordDemoMessage({nullptr, WM_CHAR, 'q', 0});
    rec.RecordDemoMessage({nullptr, WM_MOUSEWHEEL, uintptr_t(uint16_t(-240)) << 16, 0});
    StartPlayback();
    play.ProcessDemoPlayback();
    EXPECT_EQ(InputEvents(), std::vector<std::string>{"w:keydown 65"});
    EXPECT_FALSE(play.demoHeaderPending); // the next header is read ahead
    EXPECT_EQ(play.demoNextUpdate, 3);
    // The character and the wheel share update 3, the second with a gap of 0; the single call made
    // at that update must deliver both.
    for (int u = 1; u <= 3; ++u) {
        play.updateCount = u;
        play.ProcessDemoPlayback();
    }
    EXPECT_EQ(InputEvents(), (std::vector<std::string>{"w:keydown 65", "w:char 113", "w:wheel -2"}));
}

// The close event is 10 bits long in 2 bytes, so 6 bits remain once its header has been read
// ahead. An end test that looked just at the remaining bits would drop the waiting event.
TEST_F(DemoPlayback, LastEventWithoutPayloadIsStillApplied)
{
    rec.updateCount = 2;
    rec.RecordDemoMessage({nullptr, WM_CLOSE, 0, 0});
    StartPlayback();
    play.ProcessDemoPlayback();
    EXPECT_FALSE(play.shuttingDown);
    play.updateCount = 2;
    play.ProcessDemoPlayback();
    EXPECT_TRUE(play.shuttingDown);
}

TEST_F(DemoPlayback, RegistryReadIntoASmallBufferWritesNothingPastItAndKeepsTheStreamInStep)
{
    const uint8_t value[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The registry calls belong to the recorded run, so playback below repeats them in the same
    // order: write, read, then the key.
    ASSERT_TRUE(rec.WriteRegistryValue("Blob", REG_BINARY, value, sizeof value));
    uint8_t got[16] = {};
    uint32_t type = 0, length = sizeof got;
    ASSERT_TRUE(rec.ReadRegistryValue("Blob", &type, got, &length));
    rec.RecordDemoMessage({nullptr, WM_KEYDOWN, 0x42, 0});
    StartPlayback();

    EXPECT_TRUE(play.WriteRegistryValue("Blob", REG_BINARY, value, 1));
    uint8_t small[8];
    std::memset(small, 0xEE, sizeof small);
    // The recorded value has 16 bytes, the caller offers room for 4, and the array has 8: a write
    // past the offered 4 would show as a changed 0xEE.
    uint32_t smallLength = 4;
    EXPECT_FALSE(play.ReadRegistryValue("Blob", &type, small, &smallLength));
    for (uint8_t b : small)
        EXPECT_EQ(b, 0xEE);
    // The key arrives intact if the refused read still consumed its recorded data; otherwise the
    // leftovers would be taken for events.
    play.ProcessDemoPlayback();
    EXPECT_EQ(InputEvents(), std::vector<std::string>{"w:keydown 66"});
}

TEST_F(DemoPlayback, SynchronisedTextsComeBackAndDamagedCountsStayInTheStream)
{
    std::string clip = "recorded";
    rec.DemoSyncString(clip);
    bool flag = true;
    rec.DemoSyncBool(flag);
    StartPlayback();
    std::string live = "live text";
    // While playing, the recorded text replaces the live one. The calls come in the order of the
    // recording, text before flag, because the stream holds them one after the other.
    play.DemoSyncString(live);
    EXPECT_EQ(live, "recorded");
    bool liveFlag = false;
    play.DemoSyncBool(liveFlag);
    EXPECT_TRUE(liveFlag);

    // A count far beyond the stream takes only the bytes present.
    Fw::Buffer damaged;
    damaged.WriteBits(0, 4);
    damaged.WriteBits(0, 1);
    damaged.WriteBits(18, 5);
    damaged.WriteInt32(0x7FFFFFF0);
    damaged.WriteByte('x');
    TestApp other;
    other.demoBuffer.Assign(damaged.data.data(), damaged.data.size());
    other.playingDemo = true;
    Fw::Buffer out;
    other.DemoSyncBuffer(out);
    // The stream has 10 + 32 + 8 = 50 bits in 7 bytes. Behind the count lie the x and 6 padding
    // bits, so at most two bytes can come out.
    EXPECT_LE(out.data.size(), 2u);
    EXPECT_EQ(out.data.at(0), 'x');
}

// ---- a damaged demo can always be closed ----

class DamagedDemoLoop : public gvtest::WindowAppFixture {
protected:
    // Plays a stream recorded by `record` (which starts with the display event).
    void Play(const std::function<void(TestApp&)>& record)
    {
        std::vector<uint8_t> stream;
        {
            TestApp rec;
            rec.recordingDemo = true;
            // Records the display event, which TakeFirstDemoDisplayEvent below takes out before
            // the loop starts.
            rec.SetRefreshRate(60);
            record(rec);
            stream = rec.demoBuffer.data;
            rec.recordingDemo = false;
        }
        MakeApp();
        app->playingDemo = true;
        app->demoBuffer.Assign(stream.data(), stream.size());
        app->demoBuffer.setReadBitPos(0);
        app->demoNextUpdate = 0;
        app->demoHeaderPending = true;
        app->TakeFirstDemoDisplayEvent();
        app->loadingDone = true; // the loader has finished; the demo decides when the game starts
    }
    // Runs loop steps for `ms` of program time (each step costs 0.1 ms); false if it never got there.
    bool RunForMs(uint32_t ms, int* steps = nullptr)
    {
        const uint32_t end = clock.TickCount() + ms;
        for (int i = 0; i < 200000; ++i) {
            if (steps)
                *steps = i;
            // The signed difference gives the right answer even when the tick count wraps around
            // between start and end.
            if (int32_t(clock.TickCount() - end) >= 0)
                return true;
            clock.AdvanceMicroseconds(100);
            app->RunLoopStep();
        }
        return false;
    }
    // Closes the window and runs the loop until it ends; false if it did not.
    bool CloseEndsTheLoop()
    {
        ws->OnUserClose(Main());
        for (int i = 0; i < 1000 && !app->shuttingDown; ++i) {
            clock.AdvanceMicroseconds(100);
            app->RunLoopStep();
        }
        return app->shuttingDown;
    }
};

TEST_F(DamagedDemoLoop, EndingBeforeLoadingDoneKeepsPumpingAndSleeps)
{
    Play([](TestApp& rec) { rec.updateCount = 2; rec.RecordDemoMessage({nullptr, WM_KEYDOWN, 0x20, 0}); });
    ASSERT_TRUE(RunForMs(1000));
    // The recording ends at update 2 without a loading-done event, so updates stop there and the
    // game does not start.
    EXPECT_EQ(app->updateCount, 2);
    EXPECT_FALSE(app->gameStarted);
    EXPECT_GE(app->sleepCount, 50); // paced by sleeping, not spinning
    EXPECT_LE(app->drawCalls.size(), 5u);
    EXPECT_TRUE(CloseEndsTheLoop());
}

TEST_F(DamagedDemoLoop, EndingAfterTheStartWaitsInsteadOfRedrawing)
{
    Play([](TestApp& rec) {
        rec.RecordDemoLoadingDone();
        rec.updateCount = 30;
        rec.RecordDemoMessage({nullptr, WM_KEYDOWN, 0x20, 0});
    });
    ASSERT_TRUE(RunForMs(1000));
    EXPECT_TRUE(app->gameStarted);
    EXPECT_EQ(app->updateCount, 30);
    // Counted from here, so that drawing and sleeping during the start and the 30 updates do not
    // blur the figures for the waiting phase.
    const size_t draws = app->drawCalls.size();
    const int sleeps = app->sleepCount;
    ASSERT_TRUE(RunForMs(1000));
    EXPECT_LE(app->drawCalls.size() - draws, 2u); // at most the frame a second forced by the display
    EXPECT_GE(app->sleepCount - sleeps, 50);
    EXPECT_TRUE(CloseEndsTheLoop());
}

// Without a loading thread the application's loading never ends: a demo whose loading-done
// event has come waits for it a step per turn instead of keeping a core busy.
TEST_F(DamagedDemoLoop, LoadingDoneThatCannotComeWaitsInsteadOfSpinning)
{
    Play([](TestApp& rec) {
        rec.RecordDemoLoadingDone();
        rec.updateCount = 30;
        rec.RecordDemoMessage({nullptr, WM_KEYDOWN, 0x20, 0});
    });
    // Undoes what Play set: the loading-done event is in the stream, but the application's own
    // loading has not finished.
    app->loadingDone = false;
    // Without any sleeping, 3000 ms would take 30000 steps; time that passes in sleeps lowers the
    // number.
    int steps = 0;
    ASSERT_TRUE(RunForMs(3000, &steps));
    EXPECT_FALSE(app->gameStarted);
    EXPECT_EQ(app->updateCount, 0);
    // Each loop step costs 0.1 ms of program time here: busy for under a tenth of it.
    EXPECT_LT(steps, 3000);
    EXPECT_LE(app->drawCalls.size(), 5u);
    EXPECT_TRUE(CloseEndsTheLoop());
}

// ---- a recorded session replays to the same state ----

// Paints a mark at every click, so the final frame shows the session's input.
class PaintWidget : public gvtest::RecWidget {
public:
    using RecWidget::RecWidget;
    void MouseDown(int lx, int ly, int n) override
    {
        RecWidget::MouseDown(lx, ly, n);
        marks.push_back({lx, ly, n});
    }
    void KeyChar(char c) override
    {
        RecWidget::KeyChar(c);
        shade = uint8_t(c);
    }
    // Runs game code from inside the widget's update, so registry reads fall on the same update
    // count when recording and when replaying.
    void Update() override
    {
        RecWidget::Update();
        if (onTick)
            onTick();
    }
    std::function<void()> onTick;
    void Draw(Fw::Graphics& g) override
    {
        g.color = Fw::Color(0, 0, shade, 255);
        g.FillRect(0, 0, width, height);
        for (const Mark& m : marks) {
            // Positive click counts, such as left clicks, paint red and negative ones, the right
            // clicks, green. Marks are not removed, so a lost or shifted click shows in the last
            // frame.
            g.color = m.clicks > 0 ? Fw::Color(255, 0, 0, 255) : Fw::Color(0, 255, 0, 255);
            g.FillRect(m.x - 2, m.y - 2, 5, 5);
        }
    }
    struct Mark {
        int x, y, clicks;
    };
    std::vector<Mark> marks;
    uint8_t shade = 0;
};

class DemoSession : public gvtest::WindowAppFixture {
protected:
    struct Outcome {
        std::vector<std::string> events;
        std::vector<int> registryReads;
        std::vector<uint32_t> frame;
        int updates = 0;
    };

    // Builds the same application for both modes; they differ in the flags and in the demo file,
    // which is read before the window is created. The display event is taken after that and before
    // playback hands out events.
    void MakeSessionApp(bool recording)
    {
        log.clear();
        app = std::make_unique<TestApp>();
        app->registryKey = "GravenmoorDemoSession";
        app->demoFileName = (dir / "session.dmo").string();
        app->recordingDemo = recording;
        app->playingDemo = !recording;
        if (!recording) {
            std::string error;
            ASSERT_TRUE(app->ReadDemoFile(&error)) << error;
        }
        app->width = 320;
        app->height = 200;
        app->windowedSetting = true;
        app->widgetManager->Resize(Fw::Rect(0, 0, 320, 200), Fw::Rect(0, 0, 320, 200));
        app->CreateMainWindow();
        app->TakeFirstDemoDisplayEvent();
        paint = std::make_unique<PaintWidget>("p", &log, 10, 10, 200, 150);
        paint->wantsFocus = true;
        app->widgetManager->AddChild(paint.get());
        app->widgetManager->SetFocus(paint.get());
        paint->onTick = [this] { GameUpdate(); };
        screen = std::make_unique<Fw::MemoryImage>(app.get());
        screen->Allocate(320, 200);
        app->widgetManager->screenImage = screen.get();
        reads.clear();
    }
    void EndSession(Outcome& out)
    {
        // Forces a full redraw, so the frame depends on the final state and not on which parts
        // were drawn earlier.
        app->widgetManager->InvalidateAll();
        app->widgetManager->DrawScreen();
        const uint32_t* p = screen->GetPixels();
        out.frame.assign(p, p + 320 * 200);
        out.updates = app->updateCount;
        for (const std::string& e : log)
            if (e.find("update") == std::string::npos)
                out.events.push_back(e);
        out.registryReads = reads;
        // Removed while the manager still exists; paint itself is freed after the application,
        // whose manager no longer holds it.
        app->widgetManager->RemoveChild(paint.get());
        app->widgetManager->screenImage = nullptr;
        screen.reset(); // images leave the application's registry before it goes
        app.reset();    // writes the file while recording
        paint.reset();
    }
    // The game's side: an update that asks the registry.
    void GameUpdate()
    {
        // Reads at updates 3, 10, 17 and so on; -1 stands for a failed read, which a replay
        // without the recorded answer would give.
        if (app->updateCount % 7 == 3) {
            uint8_t buf[4] = {};
            uint32_t type = 0, length = sizeof buf;
            reads.push_back(app->ReadRegistryValue("Counter", &type, buf, &length) ? buf[0] : -1);
        }
    }
    Outcome Record()
    {
        Outcome out;
        const uint8_t counter[4] = {42, 0, 0, 0};
        {
            TestApp setup;
            setup.registryKey = "GravenmoorDemoSession";
            setup.WriteRegistryValue("Counter", REG_DWORD, counter, 4);
        }
        MakeSessionApp(true);
        Point at{50, 50};
        // Ten rounds of six kinds of input. Steps of 7 and of 40 pixels exercise both the relative
        // and the absolute encoding of a move.
        for (int step = 0; step < 60; ++step) {
            switch (step % 6) {
            case 0: ws->OnMouseMove(Main(), at = {at.x + 7, at.y + 3}); break;
            case 1: ws->OnMouseMove(Main(), at = {at.x + 40, at.y + 1}); break;
            case 2: Click(MouseButton::Left, at); break;
            case 3: ws->OnText(std::string(1, char('a' + step % 26))); break;
            case 4: ws->OnMouseWheel(Main(), step % 12 == 4 ? -240 : 120); break;
            default: Click(MouseButton::Right, {at.x - 20, at.y + 10}); break;
            }
            // Keeps the clicks inside the widget, which spans x from 10 to 209.
            if (at.x > 180)
                at = {30, at.y % 120 + 20};
            PumpAndDrain();
            // Gives 1, 10 or 19 updates, as % and * bind equally from left to right, so the input
            // comes at uneven gaps.
            for (int u = 0; u < 1 + step % 3 * 9; ++u)
                app->Update();
        }
        // A last event marks where the run ended.
        ws->OnText("z");
        PumpAndDrain();
        EndSession(out);
        // The registry of the replay differs: only the recording can answer.
        {
            TestApp setup;
            setup.registryKey = "GravenmoorDemoSession";
            setup.DeleteRegistryValue("Counter");
        }
        return out;
    }
    Outcome Replay(const std::function<void()>& controls)
    {
        Outcome out;
        MakeSessionApp(false);
        if (controls)
            controls();
        // Record calls Update 600 times, so 5000 turns are ample; the bound ends a replay that
        // gets stuck.
        for (int guard = 0; guard < 5000; ++guard) {
            const int before = app->updateCount;
            // Jumps and fast forward are carried out by the loop step; normal playback is driven
            // by hand, events first and then the update, the order Record used.
            if (app->demoJumpTarget > app->updateCount || app->demoFastForward) {
                app->RunLoopStep();
            } else {
                app->ProcessDemoPlayback();
                app->Update();
            }
            // The end is reached when a turn makes no progress, no bits are left, and no header
            // read ahead is waiting for its update.
            if (app->updateCount == before && app->demoBuffer.BitsLeft() == 0 && app->demoHeaderPending)
                break;
        }
        EndSession(out);
        return out;
    }

    gvtest::TempDir dir;
    std::unique_ptr<PaintWidget> paint;
    std::unique_ptr<Fw::MemoryImage> screen;
    std::vector<int> reads;
};

TEST_F(DemoSession, ReplayReproducesEventsRegistryAndFrame)
{
    const Outcome recorded = Record();
    ASSERT_GT(recorded.events.size(), 100u);
    ASSERT_FALSE(recorded.registryReads.empty());
    EXPECT_EQ(recorded.registryReads.front(), 42);

    const Outcome replayed = Replay(nullptr);
    EXPECT_EQ(replayed.events, recorded.events);
    EXPECT_EQ(replayed.registryReads, recorded.registryReads);
    EXPECT_EQ(replayed.updates, recorded.updates);
    EXPECT_TRUE(replayed.frame == recorded.frame);
}

TEST_F(DemoSession, JumpToTheEndAndFastForwardReachTheSameState)
{
    const Outcome recorded = Record();
    const Outcome jumped = Replay([this] { app->HandleDemoControlChar('0'); });
    EXPECT_EQ(jumped.updates, recorded.updates);
    EXPECT_EQ(jumped.events, recorded.events);
    EXPECT_TRUE(jumped.frame == recorded.frame);

    const Outcome forwarded = Replay([this] { app->HandleDemoControlChar('m'); });
    EXPECT_EQ(forwarded.updates, recorded.updates);
    EXPECT_EQ(forwarded.registryReads, recorded.registryReads);
    EXPECT_TRUE(forwarded.frame == recorded.frame);
}

} // namespace

// ---- the playback remote control and the developer keys ----

namespace {

class ScriptedDialogs : public Fw::DemoDialogPresenter {
public:
    int RunMarkerList(const std::vector<Fw::DemoMarkerItem>& items) override
    {
        shownItems = items;
        return markerChoice;
    }
    // The text goes in and out: the proposed text is noted, then replaced by the typed one even
    // when the dialog is to be cancelled.
    bool RunJumpToTime(std::string& text) override
    {
        shownTexts.push_back(text);
        text = typed;
        return pressOk;
    }
    std::vector<Fw::DemoMarkerItem> shownItems;
    std::vector<std::string> shownTexts;
    int markerChoice = -1;
    std::string typed;
    bool pressOk = true;
};

class DemoControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.demoLength = 5000;
        app.registryKey = "GravenmoorDemoControls";
        // The presenter outlasts a single test while dialogs dies with the fixture, so the former
        // one is kept and put back in TearDown.
        previous = Fw::SetDemoDialogPresenter(&dialogs);
    }
    void TearDown() override { Fw::SetDemoDialogPresenter(previous); }
    void Keys(const std::string& keys)
    {
        for (char c : keys)
            app.HandleDemoControlChar(c);
    }
    platform::HeadlessWindowBackend& Headless()
    {
        return static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend());
    }

    ScopedWindowSystem ws{Backend::Headless};
    TestApp app;
    ScriptedDialogs dialogs;
    Fw::DemoDialogPresenter* previous = nullptr;
};

TEST_F(DemoControls, SpeedJumpStepPauseAndSound)
{
    // One step of speed is a factor of 1.5: 1.5 * 1.5 = 2.25, and minus divides once.
    Keys("++");
    EXPECT_DOUBLE_EQ(app.speedFactor, 2.25);
    Keys("-");
    EXPECT_DOUBLE_EQ(app.speedFactor, 1.5);
    Keys("=");
    EXPECT_DOUBLE_EQ(app.speedFactor, 1.0);
    struct Jump {
        char key;
        int target;
    };
    // Targets are counted back from the length of 5000, by 0, 12000, 3000, 1000 and 500 updates.
    // The result is not held at zero, so key 4 gives 5000 - 12000 = -7000.
    for (const Jump& j : {Jump{'0', 5000}, Jump{'4', -7000}, Jump{'7', 2000}, Jump{'8', 4000}, Jump{'9', 4500}}) {
        app.HandleDemoControlChar(j.key);
        EXPECT_EQ(app.demoJumpTarget, j.target) << j.key;
    }
    app.updateCount = 77;
    Keys("n");
    EXPECT_EQ(app.demoJumpTarget, 78);
    EXPECT_TRUE(app.demoStepDraw);
    Keys("P");
    EXPECT_TRUE(app.demoPaused);
    Keys("p");
    EXPECT_FALSE(app.demoPaused);
    Keys("m");
    EXPECT_TRUE(app.demoFastForward);
    app.musicVolume = 0.5;
    app.sfxVolume = 0.25;
    Keys("s");
    EXPECT_EQ(app.musicVolume, 0.0);
    EXPECT_EQ(app.sfxVolume, 0.0);
    Keys("S");
    EXPECT_EQ(app.musicVolume, 0.5);
    EXPECT_EQ(app.sfxVolume, 0.25);
}

TEST_F(DemoControls, JumpToTimeCountsTheTimeLeftAndRemembersIt)
{
    struct Case {
        const char* text;
        int seconds;
    };
    // Colons split hours, minutes and seconds from the right, so a lone number is seconds. Text
    // without a number counts as 0.
    for (const Case& c : {Case{"1:30", 90}, Case{"90", 90}, Case{"0:05", 5}, Case{"1:0:0", 3600}, Case{"", 0},
                          Case{"soon", 0}}) {
        EXPECT_EQ(Fw::ParseDemoJumpSeconds(c.text), c.seconds) << c.text;
    }
    // The dialog keeps its text only under an existing key.
    const uint8_t one[4] = {1, 0, 0, 0};
    ASSERT_TRUE(app.WriteRegistryValue("Created", REG_DWORD, one, 4));
    dialogs.typed = "0:05";
    // Five seconds plus one are 600 updates at 100 a second, so the target is 4400.
    Keys("j");
    EXPECT_EQ(app.demoJumpTarget, 5000 - 600); // the time entered plus one second
    dialogs.typed = "9:99";
    // Cancelling must leave the target alone although the dialog returned new text. This second
    // dialog opens with the text accepted the first time.
    dialogs.pressOk = false;
    Keys("J");
    EXPECT_EQ(app.demoJumpTarget, 4400);
    ASSERT_EQ(dialogs.shownTexts.size(), 2u);
    EXPECT_EQ(dialogs.shownTexts[1], "0:05");
}

TEST_F(DemoControls, MarkerListShowsMarkersAheadWithTheirTimeLeft)
{
    app.frameTimeMs = 10;
    app.demoLength = 400000;
    app.updateCount = 50;
    // Markers at or before update 50 are left out. At 10 ms an update, bridge has (400000 - 200) *
    // 10 ms = 3998 s left, which is 01:06:38.
    app.demoMarkers = {{"start", 5}, {"here", 50}, {"bridge", 200}, {"end", 39000}};
    // The choice counts within the shown list, so 1 means end and not here.
    dialogs.markerChoice = 1;
    Keys("l");
    ASSERT_EQ(dialogs.shownItems.size(), 2u);
    EXPECT_EQ(dialogs.shownItems[0].text, "bridge (01:06:38)");
    EXPECT_EQ(dialogs.shownItems[1].text, "end (01:00:10)");
    EXPECT_EQ(app.demoJumpTarget, 39000);
}

TEST_F(DemoControls, F3TurningTheOverlayOnRestartsTheFrameCount)
{
    platform::FakeClock clock(5000);
    platform::ScopedClock useClock(clock);
    Fw::WidgetManager& wm = *app.widgetManager;
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift+F3" : "F3");
        app.showDebugOverlay = false;
        app.overlayFrames = 42;
        app.overlayStopwatchStart = 1;
        app.overlayReset = false;
        clock.Advance(250);
        wm.keyDown[VK_SHIFT] = shift;
        app.HandleDebugKey(VK_F3);
        ASSERT_TRUE(app.showDebugOverlay);
        EXPECT_EQ(app.overlayFrames, 0);
        // The fake clock stands still between calls to Advance, so an exact comparison is
        // possible.
        EXPECT_EQ(app.overlayStopwatchStart, platform::QueryPerformanceCounter());
        EXPECT_TRUE(app.overlayReset);
    }
    wm.keyDown[VK_SHIFT] = false;
    // Turning it off leaves the counter alone.
    app.overlayFrames = 7;
    app.overlayReset = false;
    app.HandleDebugKey(VK_F3);
    EXPECT_FALSE(app.showDebugOverlay);
    EXPECT_EQ(app.overlayFrames, 7);
    EXPECT_FALSE(app.overlayReset);
}

TEST_F(DemoControls, DeveloperKeys)
{
    Fw::WidgetManager& wm = *app.widgetManager;
    app.HandleDebugKey(VK_F10);
    EXPECT_EQ(app.stepMode, 1);
    // Key states are set directly in the manager, without sending key messages. With Shift held,
    // F10 leaves step mode.
    wm.keyDown[VK_SHIFT] = true;
    app.HandleDebugKey(VK_F10);
    EXPECT_EQ(app.stepMode, 0);
    app.HandleDebugKey(VK_F3);
    EXPECT_TRUE(app.showDebugOverlay);
    EXPECT_EQ(app.debugOverlayMode, 1);
    // Shift is still down and the overlay is already on in mode 1, so F3 switches the mode back to
    // 0 rather than hiding it; without Shift it hides.
    app.HandleDebugKey(VK_F3);
    EXPECT_TRUE(app.showDebugOverlay);
    EXPECT_EQ(app.debugOverlayMode, 0);
    wm.keyDown[VK_SHIFT] = false;
    app.HandleDebugKey(VK_F3);
    EXPECT_FALSE(app.showDebugOverlay);
    // With Control, F10 toggles between quarter and normal speed instead of stepping.
    wm.keyDown[VK_CONTROL] = true;
    app.HandleDebugKey(VK_F10);
    EXPECT_EQ(app.speedFactor, 0.25);
    app.HandleDebugKey(VK_F10);
    EXPECT_EQ(app.speedFactor, 1.0);
    wm.keyDown[VK_CONTROL] = false;

    // (F2 is left out: the profiler's tick rate is calibrated once per process.)
    const size_t before = Headless().MessageBoxes().size();
    app.HandleDebugKey(VK_F8);
    const auto& boxes = Headless().MessageBoxes();
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes[before].caption, "Video Stats");
    EXPECT_NE(boxes[before].text.find("Num Images: "), std::string::npos);
    EXPECT_NE(boxes[before].text.find("Palette8: 0 - 0 KB\r\n"), std::string::npos);
}

} // namespace
