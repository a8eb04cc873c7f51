/*
 * Exercises the group file layer by writing loose files and archives into a temporary folder,
 * indexing that folder, then reading members through GrpFile handles or listing subfolders. The
 * usual path is Put or Pack, BuildFileIndex, GrpOpen, seeks and reads, GrpClose. The index is
 * shared state: an entry carries the open count and OS handle that several GrpFile handles of one
 * member rely on, while each handle keeps its own position. Files have to exist before the index
 * is built; a change made on disk after that is the thing being tested.
 */
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "files/FileIndex.h"
#include "files/GrpFile.h"
#include "platform/Log.h"
#include "tests/files/GrpTestSupport.h"

using namespace grptest;

namespace {

// The byte at offset i is '0' + i % 10, so a wrong read position shows up in the content: a read
// at 50 must start with '0', one at 99 gives '9'. Offsets exactly ten apart look alike.
std::string Digits(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += char('0' + i % 10);
    return s;
}

class GrpFileTest : public ::testing::Test {
protected:
    // Runs before the dir member is destroyed, so the index is released while the folder it
    // describes still exists. It also runs when a failed ASSERT leaves a test early.
    void TearDown() override { FreeFileIndex(); }
    gvtest::TempDir dir;
};

TEST_F(GrpFileTest, SeekClampsIntoTheFile)
{
    Put(dir / "hundred.bin", Digits(100));
    BuildFileIndex(dir.Path().string());
    // Origin 0 counts from the start, 1 from the current position, 2 from the end. Results are
    // clamped to 0..100: from 50, offset -80 gives 0 and 60 gives 100. An unknown origin (3 or -1)
    // leaves the position at 30.
    struct Case {
        int32_t start, offset;
        int origin;
        int32_t expected;
    } cases[] = {
        {0, -10, 2, 90}, {0, 10, 2, 100}, {0, -5, 0, 0},  {0, 40, 0, 40},  {0, 140, 0, 100},
        {50, 25, 1, 75}, {50, -80, 1, 0}, {50, 60, 1, 100}, {50, 0, 1, 50}, {0, -200, 2, 0},
        {30, 5, 3, 30},  {30, 5, -1, 30}, {0, INT32_MAX, 1, 100}, {99, INT32_MIN, 1, 0},
    };
    GrpFile* f = GrpOpen("hundred.bin");
    ASSERT_NE(f, nullptr);
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.offset) + " " + std::to_string(c.origin));
        // Sets the starting position with an absolute seek, so no row depends on where the
        // previous one ended.
        GrpSeek(f, c.start, 0);
        EXPECT_EQ(GrpSeek(f, c.offset, c.origin), c.expected);
        EXPECT_EQ(GrpTell(f), c.expected);
    }
    GrpClose(f);
    // A null handle acts like an empty file: seek, tell and size all give 0.
    EXPECT_EQ(GrpSeek(nullptr, 5, 0), 0);
    EXPECT_EQ(GrpTell(nullptr), 0);
    EXPECT_EQ(GrpGetSize(nullptr), 0);
}

TEST_F(GrpFileTest, ReadsStopAtTheEndOfTheFile)
{
    Put(dir / "loose.bin", Digits(100));
    // PACKED.BIN sits between two neighbours, so a read running past its end would pick up the 'z'
    // bytes of the next member instead of stopping at the end of the file.
    Put(dir / "pack.grp", ArchiveBytes({{"A.BIN", "xxxxx", 1}, {"PACKED.BIN", Digits(100), 1}, {"Z.BIN", "zzzz", 1}}));
    BuildFileIndex(dir.Path().string());
    // The delivered count is the smaller of the request and what is left: 10 at position 90, 95 at
    // position 5. The huge counts catch 32-bit arithmetic, since 5 + UINT32_MAX wraps round to 4
    // and would look like a position inside the file.
    struct Case {
        int32_t position;
        uint32_t count, delivered;
    } cases[] = {
        {90, 100, 10}, {100, 1, 0}, {0, 100, 100}, {0, 0, 0}, {99, 1, 1}, {5, UINT32_MAX, 95}, {50, 0x80000000u, 50},
    };
    // The same expectations hold for a loose file and an archive member. The archive stores its
    // name in upper case, and the lower case lookup still finds it.
    for (const char* name : {"loose.bin", "packed.bin"}) {
        GrpFile* f = GrpOpen(name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(GrpGetSize(f), 100);
        for (auto& c : cases) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(c.position) + " count " + std::to_string(c.count));
            // The '#' filler marks untouched bytes. At most 100 are delivered, so buf[c.delivered]
            // stays inside the 128.
            std::vector<char> buf(128, '#');
            GrpSeek(f, c.position, 0);
            EXPECT_EQ(GrpRead(buf.data(), f, c.count), c.delivered);
            EXPECT_EQ(GrpTell(f), c.position + int32_t(c.delivered));
            EXPECT_EQ(std::string(buf.data(), c.delivered), Digits(100).substr(size_t(c.position), c.delivered));
            EXPECT_EQ(buf[c.delivered], '#'); // nothing beyond the member
        }
        GrpClose(f);
    }
    char b;
    EXPECT_EQ(GrpRead(&b, nullptr, 1), 0u);
}

TEST_F(GrpFileTest, TwoHandlesOfOneMemberShareTheArchiveFile)
{
    Put(dir / "pack.grp", ArchiveBytes({{"M.TXT", "0123456789", 1}, {"N.TXT", "abcdefghij", 1}}));
    BuildFileIndex(dir.Path().string());
    // Runs once closing the handle opened first and once closing the second, because neither may
    // own the shared OS handle alone.
    for (bool closeFirstOpenedFirst : {true, false}) {
        SCOPED_TRACE(closeFirstOpenedFirst);
        GrpFile* a = GrpOpen("m.txt");
        GrpFile* b = GrpOpen("M.TXT");
        GrpFile* other = GrpOpen("n.txt");
        ASSERT_TRUE(a && b && other);
        // The entry pointer stays usable throughout the loop body because the index is not rebuilt
        // there.
        const FileIndexEntry* e = GetFileIndexEntry(FindFileIndexEntry("m.txt"));
        EXPECT_EQ(e->openCount, 2);
        EXPECT_EQ(a->osHandle, b->osHandle);
        char x[4] = {}, y[4] = {}, z[4] = {};
        // Reads on three handles are interleaved on purpose. Handles a and b share one OS file, so
        // each read has to go to its own handle's position: a gives bytes 0 to 2, b gives 6 to 8,
        // whatever was read in between.
        GrpSeek(b, 6, 0);
        GrpRead(x, a, 3);
        GrpRead(z, other, 3);
        GrpRead(y, b, 3);
        EXPECT_EQ(std::string(x, 3), "012");
        EXPECT_EQ(std::string(y, 3), "678");
        EXPECT_EQ(std::string(z, 3), "abc");
        GrpClose(closeFirstOpenedFirst ? a : b);
        GrpFile* still = closeFirstOpenedFirst ? b : a;
        // The first close only lowers the count from 2 to 1. The OS handle must survive it, or the
        // remaining handle could not read.
        EXPECT_EQ(e->openCount, 1);
        EXPECT_NE(e->osHandle, nullptr);
        GrpSeek(still, 9, 0);
        // Only one byte is left at position 9 of the ten-byte member, although N.TXT's data
        // follows it in the archive.
        EXPECT_EQ(GrpRead(x, still, 4), 1u);
        EXPECT_EQ(x[0], '9');
        GrpClose(still);
        // The last close clears the entry's OS handle, even though a handle of another member of
        // the same archive is still open.
        EXPECT_EQ(e->openCount, 0);
        EXPECT_EQ(e->osHandle, nullptr);
        GrpClose(other);
    }
    GrpClose(nullptr);
}

TEST_F(GrpFileTest, ShortDiskReadsAreReported)
{
    Put(dir / "shrinks.bin", Digits(100));
    BuildFileIndex(dir.Path().string());
    GrpFile* f = GrpOpen("shrinks.bin");
    ASSERT_NE(f, nullptr);
    // Cut after the open, so the handle still believes in 100 bytes while the disk holds 60.
    ASSERT_EQ(::truncate((dir / "shrinks.bin").c_str(), 60), 0);
    char buf[100];
    GrpSeek(f, 50, 0);
    // The position advances by what the disk delivered, not by what was asked: 50 + 10 = 60. The
    // next read at 60 gives 0 although the indexed size is 100.
    EXPECT_EQ(GrpRead(buf, f, 30), 10u);
    EXPECT_EQ(GrpTell(f), 60);
    EXPECT_EQ(GrpRead(buf, f, 30), 0u);
    // A private copy is taken only of the whole file, so the shortage keeps showing.
    GrpLoadIntoMemory(f);
    EXPECT_FALSE(f->hasMemory);
    GrpClose(f);
}

TEST_F(GrpFileTest, PrivateCopyServesReadsAfterTheDiskChanges)
{
    Put(dir / "img.png", Digits(40));
    BuildFileIndex(dir.Path().string());
    GrpFile* f = GrpOpen("img.png");
    ASSERT_NE(f, nullptr);
    GrpLoadIntoMemory(f);
    EXPECT_TRUE(f->hasMemory);
    // The replacement has the same length, so only the content can tell whether the read came from
    // memory or from disk.
    Put(dir / "img.png", std::string(40, 'X'));
    char buf[40];
    EXPECT_EQ(GrpRead(buf, f, 40), 40u);
    EXPECT_EQ(std::string(buf, 40), Digits(40));
    GrpClose(f);
    GrpLoadIntoMemory(nullptr);
}

// Opens the named file and collects the result of the given number of GrpReadLine calls. Each line
// starts as "garbage", so a call at the end of the file has to clear the string rather than leave
// it alone. Asking for more calls than there are lines is therefore meaningful and gives empty
// strings.
std::vector<std::string> Lines(const std::string& name, int calls)
{
    std::vector<std::string> out;
    GrpFile* f = GrpOpen(name);
    for (int i = 0; i < calls; ++i) {
        std::string line = "garbage";
        GrpReadLine(line, f);
        out.push_back(line);
    }
    GrpClose(f);
    return out;
}

TEST_F(GrpFileTest, ReadLineHandlesEndingsAndLongLines)
{
    // At 600 characters it exceeds the 511 that one line keeps. The surplus is dropped, not
    // returned as a further line, so "next" comes straight after it.
    const std::string longLine = Digits(600);
    // A line ends at '\n', and the carriage returns just before it are stripped, even two in a
    // row; one in the middle of a line stays. A line of exactly 511 characters must still consume
    // its '\n', otherwise an empty line would appear before "next".
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"crlf.txt", "first line\r\nsecond", {"first line", "second", ""}},
        {"lf.txt", "a\nb\n", {"a", "b", ""}},
        {"blank.txt", "\r\n\nx\r\r\n", {"", "", "x", ""}},
        {"long.txt", longLine + "\r\nnext\n", {longLine.substr(0, 511), "next", ""}},
        {"longlast.txt", longLine, {longLine.substr(0, 511), ""}},
        {"exact.txt", Digits(511) + "\nnext", {Digits(511), "next", ""}},
        {"cr.txt", "one\rtwo\n", {"one\rtwo", ""}},
        {"empty.txt", "", {"", ""}},
    };
    for (auto& c : cases)
        Put(dir / c.name, c.content);
    BuildFileIndex(dir.Path().string());
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lines(c.name, int(c.lines.size())), c.lines);
    }

    // The buffer form, and the position after an over-long line.
    GrpFile* f = GrpOpen("long.txt");
    // 512 bytes hold the 511 kept characters and the terminator.
    char buffer[512];
    GrpReadLine(buffer, f);
    EXPECT_EQ(std::string(buffer), longLine.substr(0, 511));
    // 600 characters plus "\r\n" puts the position at 602, which shows that the dropped part was
    // read past.
    EXPECT_EQ(GrpTell(f), 602);
    GrpClose(f);
    GrpReadLine(buffer, nullptr);
    EXPECT_STREQ(buffer, "");
}

TEST_F(GrpFileTest, OpenStrippedAcceptsPathsUnderTheBaseFolder)
{
    Put(dir / "images" / "a.png", "png");
    BuildFileIndex(dir.Path().string());
    // Taken from the index rather than from dir, so the prefix has the spelling that
    // GrpOpenStripped compares with.
    const std::string base = GetFileIndexBaseFolder();
    for (const std::string& path : {base + "images/a.png", base + "images\\a.png", std::string("images\\a.png"),
                                    std::string("IMAGES\\A.PNG")}) {
        SCOPED_TRACE(path);
        GrpFile* f = GrpOpenStripped(path);
        ASSERT_NE(f, nullptr);
        // Each spelling must lead to the same index entry, not merely to some file that opens.
        EXPECT_EQ(f->entry, FindFileIndexEntry("images\\a.png"));
        GrpClose(f);
    }
    // Forward slashes are accepted only behind the base folder. Without that prefix the name has
    // to use backslashes as the index does.
    EXPECT_EQ(GrpOpenStripped("images/a.png"), nullptr);
    EXPECT_EQ(GrpOpenStripped("/elsewhere/images/a.png"), nullptr);
}

TEST_F(GrpFileTest, FolderFindListsEachSubFolderOnce)
{
    Put(dir / "screen" / "a" / "layout.xml", "1");
    Put(dir / "screen" / "a" / "x.png", "2");
    Put(dir / "screen" / "b" / "layout.xml", "3");
    Put(dir / "screen" / "c.txt", "4");
    // SCREEN\D has no file directly in it, yet D must be listed because a deeper member implies
    // it. SCREENSHOT shares the first letters of SCREEN and must not match "screen\*".
    Put(dir / "pack.grp", ArchiveBytes({{"SCREEN\\D\\E\\F.XML", "5", 1}, {"SCREENSHOT\\G\\H.PNG", "6", 1}}));
    BuildFileIndex(dir.Path().string());

    // Runs a whole search and returns the names in the order found. Each name is just the folder's
    // last part, such as "E" for "screen\d\*". The search has to end with foundName cleared, also
    // when nothing matched.
    auto all = [](const std::string& pattern) {
        std::vector<std::string> found;
        GrpFolderFind find;
        find.pattern = pattern;
        for (int ok = GrpFindFirstFolder(find); ok; ok = GrpFindNextFolder(find))
            found.push_back(find.foundName);
        EXPECT_EQ(find.foundName, "");
        return found;
    };
    EXPECT_EQ(all("screen\\*"), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(all("Screen\\*.*"), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(all("SCREEN\\B*"), (std::vector<std::string>{"B"}));
    EXPECT_EQ(all("screen\\d\\*"), (std::vector<std::string>{"E"}));
    EXPECT_EQ(all("nothing\\*"), (std::vector<std::string>{}));
    // Byte order puts "SCREENSHOT\\" before "SCREEN\\" (S sorts below the backslash).
    EXPECT_EQ(all("*"), (std::vector<std::string>{"SCREENSHOT", "SCREEN"}));
}

// An archive written by the game's own packer from (index name, bytes) pairs.
void Pack(const fs::path& to, const fs::path& scratch, const std::vector<std::pair<std::string, std::string>>& members)
{
    std::vector<GrpPackRecord> records;
    for (const auto& [name, bytes] : members) {
        const fs::path loose = scratch / std::to_string(records.size());
        Put(loose, bytes);
        records.push_back({name, uint32_t(bytes.size()), 1, loose});
    }
    std::string error;
    ASSERT_TRUE(WriteGroupArchive(records, to, error)) << error;
}

// Reads in binary mode so that archive bytes arrive unchanged.
std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The archive changes after the index listed it (A.TXT and B.TXT of 12 bytes each). An
// archive found changed at a member's open is listed again and its members read from that
// listing; what it no longer holds reads nothing, as from an archive cut short. A handle
// opened before the change reads on only where its member still stands as it was: a rename
// over the archive leaves its file as it was (read on by it and by handles of the member
// opened while it stays open), a time set leaves the member in place, and a write in place
// that moved or dropped it gives nothing more (never the new bytes at the old place). Each
// change is said in the log, each line once. A loose file written in place is read as it is
// now, and a member preloaded before the change from its copy while the new listing holds it
// unchanged.
TEST_F(GrpFileTest, AnArchiveChangedAfterTheIndexListedItIsListedAgain)
{
    // Only data is indexed. The scratch folders and new.grp sit beside it.
    const fs::path data = dir / "data", grp = data / "pack.grp";
    const std::string a(12, 'a'), b = "bbbbbbbbbbbb", c = "cccccccccccc", b2 = "BBBBBBBBBBBBBBBBBBBB";
    // Captured by reference in the lambdas below and filled again for each case after its index is
    // built, so a change is made relative to the time that the index saw.
    struct stat listed{};
    // Builds the new archive elsewhere and then writes its bytes over the existing file, so
    // handles already open see the new content. The modification time has to differ from the
    // listed one, because a write within the same clock tick could leave it equal.
    const auto inPlace = [&](const std::vector<std::pair<std::string, std::string>>& members) {
        Pack(dir / "new.grp", dir / "src2", members);
        ASSERT_TRUE(gvtest::WriteOverUntilTimeMoves(grp, Slurp(dir / "new.grp"), listed.st_mtim)) << "written in place";
    };
    // Each row is one change with what three generations of handles read afterwards. When A.TXT
    // grows from 12 to 24 bytes, B.TXT starts at another place. Cutting to 20 bytes leaves the
    // 16-byte header and 4 bytes of the directory, so it cannot be listed. In the preloaded rows
    // the handles read from the copy, which is why no "not read further" line is expected there.
    const struct {
        const char* change;
        std::function<void()> make; // null: left as it was
        const char* name;
        // Two of the 12 bytes are already consumed, so an undisturbed handle gives the remaining
        // 10.
        std::string keptOpen;  // the rest that a handle opened before it (two bytes read) reads
        // Can be the old bytes even after a rename, since the handle still open keeps the old
        // archive file in use.
        std::string whileOpen; // what one opened after it, while that handle is open, reads
        std::string after;     // what one opened after every handle was closed reads ("" nothing)
        std::vector<std::string> said; // in the log, after "Group archive <path> changed since the game listed it: "
        bool preloaded = false;        // the member's copy read before the change
    } cases[] = {
        {"left as it was", nullptr, "b.txt", b.substr(2), b, b, {}},
        {"only its modification time changed (touched)",
         [&] { SetModified(grp, int64_t(listed.st_mtim.tv_sec) + 1); }, "b.txt", b.substr(2), b, b,
         {"it is listed again (2 members; 0 read from their new places, 0 added, 0 no longer in it)"}},
        {"replaced by rename, B.TXT at another place with other bytes, and a new member",
         [&] { Pack(grp, dir / "src2", {{"A.TXT", a + a}, {"B.TXT", b2}, {"D.TXT", c}}); }, "b.txt", b.substr(2), b,
         b2, {"it is listed again (3 members; 2 read from their new places, 1 added, 0 no longer in it)"}},
        {"replaced by rename without B.TXT", [&] { Pack(grp, dir / "src2", {{"A.TXT", a}, {"C.TXT", c}}); }, "b.txt",
         b.substr(2), b, "",
         {"it is listed again (2 members; 0 read from their new places, 1 added, 1 no longer in it)",
          "B.TXT is no longer in it"}},
        {"rewritten in place, as long, another member where B.TXT was", [&] { inPlace({{"A.TXT", a}, {"C.TXT", c}}); },
         "b.txt", "", "", "",
         {"B.TXT is not read further from it where it was read",
          "it is listed again (2 members; 0 read from their new places, 1 added, 1 no longer in it)",
          "B.TXT is no longer in it"}},
        {"rewritten in place, grown, B.TXT at another place with other bytes",
         [&] { inPlace({{"A.TXT", a + a}, {"B.TXT", b2}}); }, "b.txt", "", "", b2,
         {"B.TXT is not read further from it where it was read",
          "it is listed again (2 members; 2 read from their new places, 0 added, 0 no longer in it)"}},
        {"cut short in place", [&] { fs::resize_file(grp, 20); }, "b.txt", "", "", "",
         {"B.TXT is not read further from it where it was read",
          "its directory cannot be read (the directory of "}},
        {"touched after the member was preloaded (its copy is served)",
         [&] { SetModified(grp, int64_t(listed.st_mtim.tv_sec) + 1); }, "b.txt", b.substr(2), b, b,
         {"it is listed again (2 members; 0 read from their new places, 0 added, 0 no longer in it)"}, true},
        {"rewritten in place without B.TXT after it was preloaded (the copy is no longer served)",
         [&] { inPlace({{"A.TXT", a}, {"C.TXT", c}}); }, "b.txt", b.substr(2), b, "",
         {"it is listed again (2 members; 0 read from their new places, 1 added, 1 no longer in it)",
          "B.TXT is no longer in it"},
         true},
        {"a loose file written in place, as long",
         [&] {
             struct stat st{};
             ASSERT_EQ(::stat((data / "loose.txt").c_str(), &st), 0);
             ASSERT_TRUE(gvtest::WriteOverUntilTimeMoves(data / "loose.txt", c, st.st_mtim)) << "written in place";
         },
         "loose.txt", c.substr(2), c, c, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.change);
        // Starts each case from the same two-member archive and loose file, whatever the previous
        // change left behind.
        fs::remove_all(data);
        fs::create_directories(data);
        Pack(grp, dir / "src", {{"A.TXT", a}, {"B.TXT", b}});
        Put(data / "loose.txt", b);
        BuildFileIndex(data.string());
        ASSERT_EQ(::stat(grp.c_str(), &listed), 0);
        if (k.preloaded)
            GrpPreloadMatching(k.name);

        // Begins after indexing and preloading, so only messages caused by the opens and reads
        // below are compared.
        platform::ScopedLogCapture log;
        GrpFile* before = GrpOpen(k.name);
        ASSERT_NE(before, nullptr);
        char two[2];
        // Reading before the change gives the handle a position in the middle of the member.
        ASSERT_EQ(GrpRead(two, before, 2), 2u);
        if (k.make)
            k.make();
        // Asks for 32 bytes, more than the longest member's 20, so surplus bytes would show. A
        // null handle gives an empty string.
        const auto rest = [](GrpFile* f) {
            std::string got(32, '#');
            got.resize(f ? GrpRead(got.data(), f, uint32_t(got.size())) : 0);
            return got;
        };
        // Opened while the earlier handle still holds the entry. It is non-null even when the
        // member has gone from the archive; such a handle just reads nothing.
        GrpFile* whileOpen = GrpOpen(k.name);
        ASSERT_NE(whileOpen, nullptr) << "the member is still found";
        EXPECT_EQ(rest(before), k.keptOpen) << "opened before";
        EXPECT_EQ(rest(whileOpen), k.whileOpen) << "opened while one opened before is open";
        // Both handles have to be closed before the next open, because the new listing's bytes are
        // expected only once none from before remains.
        GrpClose(whileOpen);
        GrpClose(before);
        for (int time = 0; time < 2; ++time) { // the second open finds the listing as it is
            GrpFile* after = GrpOpen(k.name);
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(rest(after), k.after) << "opened after";
            GrpClose(after);
        }
        std::string whole;
        // Reports failure when nothing can be read, which here coincides with an empty expected
        // text.
        EXPECT_EQ(GrpReadWholeFile(k.name, whole), !k.after.empty());
        EXPECT_EQ(whole, k.after);

        std::vector<std::string> lines;
        std::istringstream text(log.Text());
        const std::string prefix = "Group archive " + grp.string() + " changed since the game listed it: ";
        for (std::string line; std::getline(text, line);) {
            ASSERT_EQ(line.substr(0, prefix.size()), prefix) << log.Text();
            lines.push_back(line.substr(prefix.size()));
        }
        // The exact count catches repeated messages, for example from a second listing by the
        // later opens.
        ASSERT_EQ(lines.size(), k.said.size()) << log.Text();
        // Compares only the beginning, since a message may go on with details the table does not
        // give, as the unreadable directory one does.
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].substr(0, k.said[i].size()), k.said[i]) << log.Text();
        // Released before the next case deletes and rebuilds the folder.
        FreeFileIndex();
    }
}

// A member of an archive left as it is costs what a loose file costs at its open, whatever
// the archive's size: nothing is listed again.
TEST_F(GrpFileTest, AnUnchangedArchiveIsNotListedAgain)
{
    const fs::path data = dir / "data";
    fs::create_directories(data);
    Pack(data / "pack.grp", dir / "src", {{"A.TXT", "aaaa"}, {"B.TXT", "bbbb"}});
    BuildFileIndex(data.string());
    platform::ScopedLogCapture log;
    for (int i = 0; i < 3; ++i)
        for (const char* name : {"a.txt", "b.txt"}) {
            std::string whole;
            EXPECT_TRUE(GrpReadWholeFile(name, whole));
            // The members hold four copies of their name's first letter, so "a.txt" must give
            // "aaaa".
            EXPECT_EQ(whole, std::string(4, name[0]));
        }
    EXPECT_EQ(log.Text(), "");
    // Changes the time but not the bytes, so the content checks stay the same while a new listing
    // becomes due.
    SetModified(data / "pack.grp", 1000000000);
    for (int i = 0; i < 3; ++i)
        for (const char* name : {"a.txt", "b.txt"}) {
            std::string whole;
            EXPECT_TRUE(GrpReadWholeFile(name, whole));
            EXPECT_EQ(whole, std::string(4, name[0]));
        }
    const std::string text = log.Text();
    const size_t at = text.find("it is listed again");
    ASSERT_NE(at, std::string::npos) << text;
    // Six reads of two members follow the change, and together they may cause one listing only.
    EXPECT_EQ(text.find("it is listed again", at + 1), std::string::npos) << "listed once: " << text;
}

} // namespace

// Needs no index or file: the end is decided from size and position alone, so a handle built by
// hand will do. Position 1 of 3 is not the end, 3 of 3 is, and null counts as the end.
TEST(GrpFileEof, NullOrAtTheEnd)
{
    EXPECT_TRUE(Fw::GrpEof(nullptr));
    GrpFile f;
    f.size = 3;
    f.position = 1;
    EXPECT_FALSE(Fw::GrpEof(&f));
    f.position = 3;
    EXPECT_TRUE(Fw::GrpEof(&f));
}
