/*
 * Exercises the archive format from end to end: reading a directory, writing an archive, and two
 * packing tools, one driven by group.cfg and one that converts the screen folder. A packing test
 * lays out a source folder, builds the index on it and packs into a second folder, then checks the
 * raw bytes or builds the index again on the output and reads members back. The packers take their
 * input from the index, which the whole process shares, so it has to stand on the source folder
 * before packing. The later tests plant links and odd names and check where output lands.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/FileIndex.h"
#include "files/GrpArchive.h"
#include "files/GrpFile.h"
#include "files/ImageLib.h"
#include "platform/Log.h"
#include "tests/files/GrpTestSupport.h"

using namespace grptest;

namespace {

std::string ReadAll(const std::string& name)
{
    GrpFile* f = GrpOpen(name);
    if (!f)
        return "<missing>";
    std::string s(size_t(GrpGetSize(f)), '\0');
    s.resize(GrpRead(s.data(), f, uint32_t(s.size())));
    GrpClose(f);
    return s;
}

bool Parse(const std::string& bytes, std::vector<GrpDirEntry>& out, std::string& error)
{
    return ParseGroupArchiveDirectory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), bytes.size(), out,
                                      error);
}

class GrpArchiveTest : public ::testing::Test {
protected:
    void TearDown() override { FreeFileIndex(); }
    gvtest::TempDir src;
    gvtest::TempDir out;
};

TEST_F(GrpArchiveTest, WorkedArchiveRoundTripsThroughThePackerAndTheIndex)
{
    const int64_t when = UnixDay(2011, 5, 6);
    Put(src / "data.bin", "0123456789", when);             // DATA.BIN: 8 characters, 10 bytes
    Put(src / "Images" / "x.png", std::string(20, 'p'), when); // IMAGES\X.PNG: 12 characters, 20 bytes
    Put(src / "group.cfg", "data.bin\r\nimages\\*.*\r\n");
    BuildFileIndex(src.Path().string());
    ASSERT_TRUE(MakeGroupArchive(out.Path()));

    std::string grp = gvtest::ReadFile(out / "newgrp.grp");
    // 16 bytes of header, 48 of directory and 30 of data. A directory record is a 2-byte name
    // length, the name and three 4-byte numbers, so the two take 2 + 8 + 12 = 22 and 2 + 12 + 12 =
    // 26 bytes.
    ASSERT_EQ(grp.size(), 94u);
    EXPECT_EQ(grp.substr(0, 4), "FPRG");
    EXPECT_EQ(GetU32(grp, 4), 1u);
    EXPECT_EQ(GetU32(grp, 8), 2u);
    EXPECT_EQ(GetU32(grp, 12), 48u);
    EXPECT_EQ(grp.substr(64), "0123456789" + std::string(20, 'p'));

    std::string dir = grp.substr(16, 48);
    EXPECT_EQ(dir.find("DATA.BIN"), std::string::npos); // scrambled on disk
    // The same call scrambles and unscrambles, with the length of the whole file as its key, here
    // 94.
    ScrambleGroupDirectory(94, reinterpret_cast<uint8_t*>(dir.data()), dir.size());
    EXPECT_EQ(dir.substr(0, 2), std::string("\x08\x00", 2));
    EXPECT_EQ(dir.substr(2, 8), "DATA.BIN");
    // Offsets count from the start of the archive, so the first member begins at 16 + 48 = 64 and
    // the second, after 10 bytes, at 74.
    EXPECT_EQ(GetU32(dir, 10), 64u);
    EXPECT_EQ(GetU32(dir, 14), 10u);
    EXPECT_EQ(GetU32(dir, 18), FileIndexTimeStamp(when));
    // The second record starts at 22; its name follows the 2-byte length at 24, and the numbers
    // come after it from 36.
    EXPECT_EQ(dir.substr(24, 12), "IMAGES\\X.PNG");
    EXPECT_EQ(GetU32(dir, 36), 74u);
    EXPECT_EQ(GetU32(dir, 40), 20u);

    BuildFileIndex(out.Path().string());
    EXPECT_EQ(ReadAll("data.bin"), "0123456789");
    EXPECT_EQ(ReadAll("images\\X.png"), std::string(20, 'p'));
    const FileIndexEntry* e = GetFileIndexEntry(FindFileIndexEntry("images\\x.png"));
    EXPECT_EQ(e->baseOffset, 74);
    EXPECT_EQ(e->timeStamp, FileIndexTimeStamp(when));
    EXPECT_EQ(e->archive, 1);
    EXPECT_FALSE(fs::exists(out / "newgrp.grp.tmp"));
}

TEST_F(GrpArchiveTest, OneAppendedByteMakesTheArchiveUnreadable)
{
    std::string grp = ArchiveBytes({{"DATA.BIN", "0123456789", 1}, {"IMAGES\\X.PNG", std::string(20, 'p'), 1}});
    std::vector<GrpDirEntry> entries;
    std::string error;
    ASSERT_TRUE(Parse(grp, entries, error)) << error;
    ASSERT_EQ(entries.size(), 2u);

    // One more byte leaves header and directory as they were but changes the key from 94 to 95, so
    // the directory no longer unscrambles into sensible records.
    Put(out / "newgrp.grp", grp + "!");
    platform::ScopedLogCapture log;
    BuildFileIndex(out.Path().string());
    EXPECT_EQ(FindFileIndexEntry("data.bin"), -1);
    EXPECT_EQ(FindFileIndexEntry("images\\x.png"), -1);
    EXPECT_GE(FindFileIndexEntry("newgrp.grp"), 0); // still there as a loose file
    EXPECT_NE(log.Text().find("newgrp.grp is refused"), std::string::npos) << log.Text();
}

TEST_F(GrpArchiveTest, DamagedArchivesAreRefusedWithAReason)
{
    // 64 bytes: 16 of header, two records of 2 + 5 + 12 = 19 bytes, and 10 of data from 54 on. In
    // the plain directory the first record has its name at 2, its offset at 7 and its size at 11,
    // the positions the edits below use.
    const std::string good = ArchiveBytes({{"A.TXT", "aaaa", 1}, {"B.TXT", "bbbbbb", 2}});
    // Rewrites the plain directory of the good archive and scrambles it again.
    auto withDir = [&](auto edit) {
        std::string g = good;
        std::string dir = g.substr(16, GetU32(g, 12));
        ScrambleGroupDirectory(uint32_t(g.size()), reinterpret_cast<uint8_t*>(dir.data()), dir.size());
        edit(dir);
        std::string h = g.substr(0, 16);
        std::string data = g.substr(16 + GetU32(g, 12));
        h.replace(12, 4, std::string(4, '\0'));
        std::string sized = h;
        uint32_t n = uint32_t(dir.size());
        for (int i = 0; i < 4; ++i)
            sized[size_t(12 + i)] = char((n >> (8 * i)) & 0xFF);
        std::string out = sized + dir + data;
        // The key is the new total length; with the old one a resized directory would be refused
        // for its scrambling and not for the damage under test.
        ScrambleGroupDirectory(uint32_t(out.size()), reinterpret_cast<uint8_t*>(out.data()) + 16, dir.size());
        return out;
    };
    auto setU32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    // One kind of damage in each row. The wrapping offset is the subtle one: 0xFFFFFFFF plus the
    // size 4 is 3 in 32 bits, which a check of the end alone would let pass. The oversized member
    // fails plainly, as 54 + 1000 is past the end at 64.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header cut", good.substr(0, 10)},
        {"wrong magic", "GRPF" + good.substr(4)},
        {"directory cut", good.substr(0, 30)},
        {"data cut", good.substr(0, good.size() - 1)},
        {"count too large", [&] { std::string s = good; setU32(s, 8, 3); return s; }()},
        {"count absurd", [&] { std::string s = good; setU32(s, 8, 0xFFFFFFF0u); return s; }()},
        {"directory size absurd", [&] { std::string s = good; setU32(s, 12, 0xFFFFFFF0u); return s; }()},
        {"count too small", [&] { std::string s = good; setU32(s, 8, 1); return s; }()},
        {"name runs past directory", withDir([](std::string& d) { d[0] = char(0x40); })},
        {"empty name", withDir([](std::string& d) { d.replace(0, 7, std::string("\0\0", 2)); })},
        {"offset inside directory", withDir([&](std::string& d) { setU32(d, 7, 3); })},
        {"size past the end", withDir([&](std::string& d) { setU32(d, 11, 1000); })},
        {"offset wraps", withDir([&](std::string& d) { setU32(d, 7, 0xFFFFFFFFu); })},
        {"trailing directory bytes", withDir([](std::string& d) { d += "zz"; })},
    };
    std::vector<GrpDirEntry> entries;
    std::string error;
    ASSERT_TRUE(Parse(good, entries, error)) << error;
    // A rebuild without an edit must still parse, which shows that the refusals below come from
    // the edits and not from the helper.
    ASSERT_TRUE(Parse(withDir([](std::string&) {}), entries, error)) << error;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        error.clear();
        EXPECT_FALSE(Parse(c.bytes, entries, error));
        EXPECT_FALSE(error.empty());
        // A refusal leaves no half-read entries behind; the vector held two from the good archive
        // when the loop began.
        EXPECT_TRUE(entries.empty());

        gvtest::TempDir base;
        // The same bytes as a file on disk: the index drops the archive's members but goes on to
        // list the other files.
        Put(base / "bad.grp", c.bytes);
        Put(base / "loose.txt", "fine");
        platform::ScopedLogCapture log;
        BuildFileIndex(base.Path().string());
        EXPECT_EQ(FindFileIndexEntry("a.txt"), -1);
        EXPECT_EQ(GetFileIndexEntryCount(), 2); // BAD.GRP and LOOSE.TXT
        EXPECT_NE(log.Text().find("is refused"), std::string::npos);
    }
}

TEST_F(GrpArchiveTest, GroupListStopsAtTheFirstEmptyLineAndHonoursRecursion)
{
    Put(src / "images" / "Back.PNG", "back");
    Put(src / "images" / "deep" / "d.png", "deep");
    Put(src / "images" / "note.txt", "note");
    Put(src / "sounds" / "s.wav", "wave");
    // Blanks around a line are trimmed, and an ending with or without a carriage return is
    // accepted.
    Put(src / "group.cfg", "  images\\*.png \t \r\nsounds\\*.*\n");
    BuildFileIndex(src.Path().string());
    ASSERT_TRUE(MakeGroupArchive(out.Path()));
    BuildFileIndex(out.Path().string());
    EXPECT_GE(FindFileIndexEntry("IMAGES\\BACK.PNG"), 0);
    EXPECT_EQ(FindFileIndexEntry("images\\note.txt"), -1);   // not matched by the mask
    EXPECT_EQ(FindFileIndexEntry("images\\deep\\d.png"), -1); // not recursive
    EXPECT_GE(FindFileIndexEntry("sounds\\s.wav"), 0);

    // The r after the mask takes in subfolders. The empty second line ends the list, so the sounds
    // mask is never reached.
    Put(src / "group.cfg", "images\\*.* r\n\nsounds\\*.*\n");
    // The checks above left the index on the output folder, so it is built on the source again
    // before packing.
    BuildFileIndex(src.Path().string());
    ASSERT_TRUE(MakeGroupArchive(out.Path()));
    BuildFileIndex(out.Path().string());
    EXPECT_EQ(ReadAll("images\\back.png"), "back");
    EXPECT_EQ(ReadAll("images\\deep\\d.png"), "deep");
    EXPECT_EQ(ReadAll("images\\note.txt"), "note");
    EXPECT_EQ(FindFileIndexEntry("sounds\\s.wav"), -1); // after the empty line
}

TEST_F(GrpArchiveTest, ListingStoresUpperCaseNames)
{
    Put(src / "images" / "Back.PNG", "b");
    BuildFileIndex(src.Path().string());
    std::vector<GrpPackRecord> listing;
    ListFilesForPacking(listing, "images\\*.*", false);
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0].name, "IMAGES\\BACK.PNG");
    EXPECT_EQ(listing[0].size, 1u);
}

TEST_F(GrpArchiveTest, FailedPackingLeavesThePreviousArchiveUntouched)
{
    Put(src / "a.txt", "aaa");
    BuildFileIndex(src.Path().string());
    Put(out / "newgrp.grp", "previous archive");
    struct Case {
        const char* what;
        GrpPackRecord record;
    } cases[] = {
        {"missing member", {"GONE.TXT", 3, 0, src / "gone.txt"}},
        {"member shorter than listed", {"A.TXT", 10, 0, src / "a.txt"}},
        {"member longer than listed", {"A.TXT", 2, 0, src / "a.txt"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // A good member goes first and the failing one second, so checking only the first record
        // would not be enough. A length other than the listed one has to fail because the
        // directory states it.
        EXPECT_FALSE(WriteGroupArchive({{"A.TXT", 3, 0, src / "a.txt"}, c.record}, out / "newgrp.grp", error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(gvtest::ReadFile(out / "newgrp.grp"), "previous archive");
        EXPECT_FALSE(fs::exists(out / "newgrp.grp.tmp"));
    }

    // Through the tool: the debugger hears which file could not be read.
    Put(src / "group.cfg", "*.txt\n");
    // A folder under a file's name is a member that cannot be read, whatever the rights of the
    // user running the test.
    fs::create_directory(src / "locked.txt");
    platform::ScopedLogCapture log;
    std::string error;
    EXPECT_FALSE(WriteGroupArchive({{"LOCKED.TXT", 0, 0, src / "locked.txt"}}, out / "newgrp.grp", error));
    EXPECT_EQ(error, "file LOCKED.TXT can not be opened");
    EXPECT_FALSE(MakeGroupArchive(out / "no-such-folder"));
    EXPECT_NE(log.Text().find("Error: cannot write"), std::string::npos) << log.Text();
}

TEST_F(GrpArchiveTest, MissingGroupListWritesNothing)
{
    BuildFileIndex(src.Path().string());
    // Without group.cfg in the base folder there is no list to pack, which is a failure and not an
    // empty archive.
    EXPECT_FALSE(MakeGroupArchive(out.Path()));
    EXPECT_FALSE(fs::exists(out / "newgrp.grp"));
}

TEST_F(GrpArchiveTest, PackScreensSplitsTranslucentImagesIntoColourAndAlpha)
{
    auto writePng = [](const fs::path& p, uint32_t alphaOfSecondPixel) {
        fs::create_directories(p.parent_path());
        ImageLib::Image img(2, 1);
        img.bits[0] = 0xFF102030u;
        // Pixels hold alpha in the top byte. The first is opaque in both pictures, so only the
        // second decides whether a picture counts as translucent.
        img.bits[1] = (alphaOfSecondPixel << 24) | 0x405060u;
        ASSERT_TRUE(ImageLib::WritePNGImage(p.string(), &img));
    };
    writePng(src / "screen" / "Room" / "opaque.png", 0xFF);
    writePng(src / "screen" / "Room" / "glass.png", 0x40);
    Put(src / "screen" / "Room" / "layout.xml", "<layout/>");
    Put(src / "screen" / "photo.jpg", "jpeg bytes");
    Put(out / "SCREEN_PACKED" / "PHOTO.JPG", "stale copy");
    BuildFileIndex(src.Path().string());

    testing::internal::CaptureStdout();
    EXPECT_TRUE(PackScreens(out.Path()));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "SCREEN\\PHOTO.JPG\nSCREEN\\ROOM\\GLASS.PNG\nSCREEN\\ROOM\\LAYOUT.XML\nSCREEN\\ROOM\\OPAQUE.PNG\n");

    fs::path packed = out / "SCREEN_PACKED";
    EXPECT_EQ(gvtest::ReadFile(packed / "PHOTO.JPG"), "jpeg bytes");
    EXPECT_EQ(gvtest::ReadFile(packed / "ROOM" / "LAYOUT.XML"), "<layout/>");
    EXPECT_TRUE(fs::exists(packed / "ROOM" / "OPAQUE.JPG"));
    EXPECT_FALSE(fs::exists(packed / "ROOM" / "OPAQUE_.PNG"));
    EXPECT_TRUE(fs::exists(packed / "ROOM" / "GLASS.JPG"));
    BuildFileIndex(out.Path().string()); // the image readers open through the file index
    std::unique_ptr<ImageLib::Image> alpha(ImageLib::ReadPNGImage((packed / "ROOM" / "GLASS_.PNG").string()));
    ASSERT_TRUE(alpha && alpha->width == 2 && alpha->height == 1);
    EXPECT_EQ(alpha->bits[0], 0xFFFFFFFFu);
    // The alpha 0x40 becomes an opaque grey with 0x40 in all three colours; the opaque pixel
    // becomes white.
    EXPECT_EQ(alpha->bits[1], 0xFF404040u);
    std::unique_ptr<ImageLib::Image> colour(ImageLib::ReadJPEGImage((packed / "ROOM" / "GLASS.JPG").string()));
    ASSERT_TRUE(colour && colour->width == 2);
    // JPEG loses detail, so only the alpha byte is compared and not the exact colours.
    EXPECT_EQ(colour->bits[0] >> 24, 0xFFu);
}

TEST_F(GrpArchiveTest, PackScreensKeepsEveryOutputInsideItsFolderAndNeverWritesThroughLinks)
{
    // On this file system a backslash is an ordinary character of a file name.
    Put(src / "screen" / "..\\..\\evil.txt", "climbs out");
    Put(src / "screen" / "photo.jpg", "jpeg bytes");
    ImageLib::Image img(1, 1);
    img.bits[0] = 0xFF102030u;
    fs::create_directories(src / "screen" / "room");
    ASSERT_TRUE(ImageLib::WritePNGImage((src / "screen" / "room" / "wall.png").string(), &img));
    BuildFileIndex(src.Path().string());

    // Two levels below out on purpose: from SCREEN_PACKED the name would climb to out/a, still
    // inside the tree that is searched for it at the end.
    const fs::path dest = out / "a" / "b";
    const fs::path victim = out / "victim.txt";
    Put(victim, "untouched");
    fs::create_directories(dest / "SCREEN_PACKED" / "ROOM");
    // Links planted at every temporary name the old writers used.
    fs::create_symlink(victim, dest / "SCREEN_PACKED" / "PHOTO.JPG.tmp");
    fs::create_symlink(victim, dest / "SCREEN_PACKED" / "ROOM" / "WALL.JPG.tmp");

    platform::ScopedLogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(PackScreens(dest)); // the name that climbs out is not packed
    const std::string packed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(gvtest::ReadFile(victim), "untouched");
    // The other files were packed past the links, and went again with the failed run: it
    // leaves nothing it made, and keeps the folders it found.
    EXPECT_NE(packed.find("PHOTO.JPG"), std::string::npos) << packed;
    EXPECT_FALSE(fs::exists(dest / "SCREEN_PACKED" / "PHOTO.JPG"));
    EXPECT_FALSE(fs::exists(dest / "SCREEN_PACKED" / "ROOM" / "WALL.JPG"));
    EXPECT_TRUE(fs::is_directory(dest / "SCREEN_PACKED" / "ROOM"));
    for (const auto& e : fs::recursive_directory_iterator(out.Path()))
        EXPECT_EQ(e.path().filename().string().find("EVIL"), std::string::npos) << e.path();
    EXPECT_NE(log.Text().find("leaves its folder"), std::string::npos) << log.Text();
}

// Folder links planted in the output tree, at the top and below it: nothing lands where they
// point, the files under them are reported, and the tool says it failed.
TEST_F(GrpArchiveTest, PackScreensWritesNothingThroughFolderLinksInItsOutput)
{
    Put(src / "screen" / "photo.jpg", "jpeg bytes");
    Put(src / "screen" / "room" / "a.txt", "a");
    Put(src / "screen" / "room" / "deep" / "b.txt", "b");
    BuildFileIndex(src.Path().string());
    for (const char* planted : {"SCREEN_PACKED", "SCREEN_PACKED/ROOM"}) {
        gvtest::TempDir dest;
        gvtest::TempDir outside;
        fs::create_directories((dest / planted).parent_path());
        fs::create_directory_symlink(outside.Path(), dest / planted);
        platform::ScopedLogCapture log;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(PackScreens(dest.Path())) << planted;
        // Capturing has to be ended in each round, as gtest allows one stdout capture at a time;
        // the text itself is not needed.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(gvtest::ListFolder(outside.Path()), std::vector<std::string>{}) << planted;
        EXPECT_NE(log.Text().find((dest / planted).string() + " is a link"), std::string::npos) << log.Text();
    }
    // The same source packs without trouble when no link is in the way, so the failures above come
    // from the links.
    gvtest::TempDir dest;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(PackScreens(dest.Path()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gvtest::ReadFile(dest / "SCREEN_PACKED" / "ROOM" / "DEEP" / "B.TXT"), "b");
}

TEST_F(GrpArchiveTest, MakeGroupPacksNoLinkThatLeadsOutOfTheBaseFolder)
{
    gvtest::TempDir outside;
    Put(outside / "secret.txt", "SECRET CONTENT");
    Put(src / "data.bin", "DATA CONTENT");
    fs::create_symlink(outside / "secret.txt", src / "leak.txt");
    fs::create_symlink(src / "data.bin", src / "alias.bin"); // stays inside: packed
    Put(src / "group.cfg", "*.txt\r\n*.bin\r\n");
    BuildFileIndex(src.Path().string());
    platform::ScopedLogCapture log;
    // Leaving out the link does not fail the run; it is only logged.
    ASSERT_TRUE(MakeGroupArchive(out.Path()));
    const std::string grp = gvtest::ReadFile(out / "newgrp.grp");
    EXPECT_EQ(grp.find("SECRET CONTENT"), std::string::npos);
    // Member data is stored unscrambled and without gaps, so the two equal texts stand side by
    // side.
    EXPECT_NE(grp.find("DATA CONTENTDATA CONTENT"), std::string::npos); // alias.bin and data.bin
    EXPECT_NE(log.Text().find("leak.txt lies outside the base folder"), std::string::npos) << log.Text();
}

} // namespace
