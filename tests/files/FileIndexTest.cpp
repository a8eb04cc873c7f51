/*
 * Exercises the file index, and the functions that open and read through it, against real folders.
 * A test writes loose files and archives into a temporary folder, builds the index on it, then
 * looks names up, opens them and compares the result with what was written. The index is one state
 * for the whole process, so the fixture frees it after each test, while kept listings can outlive
 * that and are what the rebuild tests look at. Those tests compare a process-wide count of
 * listings read before and after a build. The descriptor, mapping and fork steps need Linux.
 */
#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/FileIndex.h"
#include "files/FileIndexState.h"
#include "files/GrpFile.h"
#include "platform/Log.h"
#include "tests/files/GrpTestSupport.h"

using namespace grptest;

namespace {

// Opens, reads and closes in one go, so no handle outlives the call. A name that does not open
// gives a marker text rather than an empty string, which would look like an empty file.
std::string ReadAll(const std::string& name)
{
    GrpFile* f = GrpOpen(name);
    if (!f)
        return "<missing>";
    std::string s(size_t(GrpGetSize(f)), '\0');
    // Cut to the count really read, so a short read shows up as a shorter string and not as
    // trailing zero bytes.
    s.resize(GrpRead(s.data(), f, uint32_t(s.size())));
    GrpClose(f);
    return s;
}

// A name that is not found gives index -1, for which the tests expect nullptr; callers that
// dereference the result at once need the name to exist.
const FileIndexEntry* Entry(const std::string& name) { return GetFileIndexEntry(FindFileIndexEntry(name)); }

class FileIndexTest : public ::testing::Test {
protected:
    // Runs before the folder member is destroyed, so the index lets go of its files while they
    // still exist. It also gives the next test an unbuilt index.
    void TearDown() override { FreeFileIndex(); }
    gvtest::TempDir dir;
};

TEST_F(FileIndexTest, NamesMatchInAnyLetterCaseButOnlyWithBackslashes)
{
    Put(dir / "Images" / "Back.PNG", "pixels");
    Put(dir / "screen" / "Menu" / "layout.xml", "<x/>");
    BuildFileIndex(dir.Path().string());

    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"images\\back.png", true},       {"IMAGES\\BACK.PNG", true},
        {"Images\\Back.PNG", true},       {"SCREEN\\menu\\LAYOUT.xml", true},
        {"images/back.png", false},       {"Images/Back.PNG", false},
        {"images\\back", false},          {"\\images\\back.png", false},
        {"images\\.\\back.png", false},   {"", false},
    };
    // The lookup folds case but takes the separator as it stands: images/back.png is a different
    // name from images\back.png, and a missing extension, a leading separator or a dot part is not
    // forgiven.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        int n = FindFileIndexEntry(c.name);
        EXPECT_EQ(n >= 0, c.found);
        if (c.found) {
            EXPECT_EQ(n, FindFileIndexEntry(FileIndexName(c.name)));
            EXPECT_NE(ReadAll(c.name), "<missing>"); // opens by its real, mixed-case path
        }
    }
    EXPECT_EQ(Entry("images\\back.png")->name, "IMAGES\\BACK.PNG");
    EXPECT_EQ(ReadAll("screen\\menu\\layout.xml"), "<x/>");
}

TEST_F(FileIndexTest, BaseFolderWithOrWithoutSeparatorGivesTheSameIndex)
{
    Put(dir / "a.txt", "a");
    Put(dir / "sub" / "b.txt", "bb");
    BuildFileIndex(dir.Path().string());
    std::vector<std::string> plain;
    for (int i = 0; i < GetFileIndexEntryCount(); ++i)
        plain.push_back(GetFileIndexEntry(i)->name);
    EXPECT_EQ(GetFileIndexBaseFolder(), dir.Path().string() + "/");

    BuildFileIndex(dir.Path().string() + "/");
    std::vector<std::string> slashed;
    for (int i = 0; i < GetFileIndexEntryCount(); ++i)
        slashed.push_back(GetFileIndexEntry(i)->name);
    EXPECT_EQ(GetFileIndexBaseFolder(), dir.Path().string() + "/");
    EXPECT_EQ(plain, slashed);
    // Names are compared in order as well: entries are sorted by upper-case name, and the folder
    // sub has no entry of its own.
    EXPECT_EQ(plain, (std::vector<std::string>{"A.TXT", "SUB\\B.TXT"}));
}

TEST_F(FileIndexTest, EmptyFolderAndUnbuiltIndexAnswerMinusOne)
{
    // Asked before this test builds anything, so it depends on the fixture having freed the index
    // of the test before.
    EXPECT_EQ(FindFileIndexEntry("a.txt"), -1);
    EXPECT_EQ(GrpOpen("a.txt"), nullptr);
    BuildFileIndex(dir.Path().string());
    EXPECT_EQ(GetFileIndexEntryCount(), 0);
    EXPECT_EQ(FindFileIndexEntry("a.txt"), -1);
    EXPECT_EQ(GetFileIndexEntry(0), nullptr);
}

TEST_F(FileIndexTest, HiddenFoldersAreNotListedButTheArchivesThemselvesAre)
{
    Put(dir / ".svn" / "entries", "x");
    Put(dir / ".hidden.txt", "h");
    Put(dir / "data.grp", ArchiveBytes({{"inner.txt", "in", 5}}));
    BuildFileIndex(dir.Path().string());
    EXPECT_EQ(FindFileIndexEntry(".svn\\entries"), -1);
    EXPECT_GE(FindFileIndexEntry(".hidden.txt"), 0);
    EXPECT_GE(FindFileIndexEntry("DATA.GRP"), 0);
    EXPECT_EQ(ReadAll("inner.txt"), "in");
    // Archives are numbered from 1, because 0 marks a loose file.
    EXPECT_EQ(Entry("inner.txt")->archive, 1);
}

TEST_F(FileIndexTest, LinkedFoldersAreWalkedOnce)
{
    gvtest::TempDir data;
    Put(data / "layout.xml", "<l/>");
    fs::create_directory_symlink(data.Path(), dir / "screen");
    fs::create_directories(dir / "deep");
    fs::create_directory_symlink(dir.Path(), dir / "deep" / "up"); // points back at the base
    BuildFileIndex(dir.Path().string());
    EXPECT_EQ(ReadAll("screen\\layout.xml"), "<l/>");
    // The one entry is SCREEN\LAYOUT.XML: folders are not counted, and following deep/up would
    // list it again as DEEP\UP\SCREEN\LAYOUT.XML and so on without end.
    EXPECT_EQ(GetFileIndexEntryCount(), 1);
}

// A count for the whole process that is never reset here, so a test notes it first and checks how
// far it has moved.
uint64_t ListingsRead() { return fileindex::Globals().listingsRead; }

// Into the same file (the same inode), as an editor that saves in place does.
void WriteInPlace(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// One line for each entry in index order, so comparing two of these texts finds a changed size,
// stamp or archive number and a changed order too.
std::string Listing()
{
    std::string out;
    for (int i = 0; i < GetFileIndexEntryCount(); ++i) {
        const FileIndexEntry* e = GetFileIndexEntry(i);
        out += e->name + " " + std::to_string(e->size) + " " + std::to_string(e->timeStamp) + " " +
               std::to_string(e->archive) + "\n";
    }
    return out;
}

// Rewrites a file's bytes through a shared mapping (no write call: no watch hears it), once
// the clock has moved past the file's times, so that the write can set newer ones.
void WriteThroughAMapping(const fs::path& p, const std::string& bytes)
{
    struct stat was;
    ASSERT_EQ(::stat(p.c_str(), &was), 0);
    const fs::path tick = p.string() + ".tick";
    auto after = [&](const timespec& t) {
        return t.tv_sec != was.st_mtim.tv_sec ? t.tv_sec > was.st_mtim.tv_sec : t.tv_nsec > was.st_mtim.tv_nsec;
    };
    struct stat now;
    // Rewrites the tick file until its time is later than the file's. Only an equal second keeps
    // the loop going: with a file dated 2012 the first pass ends it, and one written a moment ago
    // waits for the nanoseconds to pass.
    do {
        std::ofstream(tick) << "t";
        ASSERT_EQ(::stat(tick.c_str(), &now), 0);
    } while (!after(now.st_mtim) && now.st_mtim.tv_sec == was.st_mtim.tv_sec);
    fs::remove(tick);
    const int fd = ::open(p.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Bytes past the end of the file cannot be stored through a mapping. The caller keeps the size
    // by swapping one ten-character name for another: PACKED.TXT and RENAME.TXT both give 16 bytes
    // of header, 24 of directory and 2 of data, 42 in all.
    ASSERT_EQ(fs::file_size(p), bytes.size()) << "a mapping cannot change the size";
    // MAP_SHARED carries the copied bytes to the file itself; a private mapping would leave it
    // unchanged. The mapping stays valid after the descriptor is closed.
    void* m = ::mmap(nullptr, bytes.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(m, MAP_FAILED);
    std::memcpy(m, bytes.data(), bytes.size());
    ::munmap(m, bytes.size());
}

// The inotify instances the process holds (the kept listings' watches among them), by
// descriptor: a new watch opens before the oldest kept listing is let go, so it shows as a
// descriptor not held before whatever other tests of the process kept.
std::set<int> InotifyInstances()
{
    std::set<int> fds;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(fd.path(), ec).string() == "anon_inode:inotify")
            fds.insert(std::stoi(fd.path().filename().string()));
    }
    return fds;
}

// A process that builds a folder once (a player's start) watches nothing and keeps no
// listing; the second build watches and keeps it, and the third takes it.
TEST_F(FileIndexTest, AListingIsWatchedAndKeptOnlyFromTheSecondBuildOn)
{
    Put(dir / "a.txt", "a");
    Put(dir / "a.grp", ArchiveBytes({{"PACKED.TXT", "in", 5}}));
    const std::set<int> before = InotifyInstances();
    const uint64_t reads = ListingsRead();
    BuildFileIndex(dir.Path().string());
    EXPECT_EQ(InotifyInstances(), before) << "a first build watches";
    FreeFileIndex();
    BuildFileIndex(dir.Path().string());
    const std::set<int> after = InotifyInstances();
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](int fd) { return !before.count(fd); }))
        << "a second build keeps no watched listing";
    FreeFileIndex();
    BuildFileIndex(dir.Path().string());
    EXPECT_EQ(ListingsRead(), reads + 2) << "the third build read the folder again";
    EXPECT_EQ(ReadAll("a.txt"), "a");
    EXPECT_EQ(ReadAll("packed.txt"), "in");
}

// A later start on the same untouched data takes the listing an earlier one read (from the
// second on: the first keeps none); any change between the starts, however it is made, is
// read again, or, for a loose file written through a second name made since the listing,
// read whole at its first open.
TEST_F(FileIndexTest, AnUntouchedFolderIsListedOnceAndEveryChangeIsSeen)
{
    gvtest::TempDir outside; // where links and second names lead
    const fs::path base = dir / "p" / "data";
    const int64_t t = UnixDay(2012, 5, 6);
    struct Case {
        const char* change;
        std::function<void()> before; // besides the common files
        std::function<void()> make;
        const char* name;  // the entry it concerns
        int32_t size;      // its size after the change; -1 gone
        bool listedAgain = true; // false: the listing is kept, the file read as it is now
    } cases[] = {
        {"a file added", nullptr, [&] { Put(base / "sub" / "new.txt", "new"); }, "sub\\new.txt", 3},
        {"a file removed", nullptr, [&] { fs::remove(base / "sub" / "b.txt"); }, "sub\\b.txt", -1},
        {"a file written in place", nullptr, [&] { WriteInPlace(base / "sub" / "b.txt", "longer"); }, "sub\\b.txt", 6},
        {"a folder renamed", nullptr, [&] { fs::rename(base / "sub", base / "moved"); }, "moved\\b.txt", 2},
        {"an archive written in place", nullptr,
         [&] { WriteInPlace(base / "a.grp", ArchiveBytes({{"PACKED.TXT", "rewritten", 9}})); }, "packed.txt", 9},
        {"a linked file's target written", [&] {
             Put(outside / "linked.txt", "one");
             fs::create_symlink(outside / "linked.txt", base / "linked.txt");
         },
         [&] { WriteInPlace(outside / "linked.txt", "three"); }, "linked.txt", 5},
        {"a link to nothing made good", [&] { fs::create_symlink(outside / "later.txt", base / "later.txt"); },
         [&] { Put(outside / "later.txt", "now"); }, "later.txt", 3},
        {"a file written through its second name", [&] {
             Put(outside / "second.txt", "12");
             fs::create_hard_link(outside / "second.txt", base / "second.txt");
         },
         [&] { WriteInPlace(outside / "second.txt", "1234"); }, "second.txt", 4},
        {"a second name made after the listing, written through", nullptr,
         [&] {
             // The new name is made and written outside the base folder, so the listing stays in
             // use with its old size of 2; the open finds 7 bytes.
             fs::create_hard_link(base / "sub" / "b.txt", outside / "later.txt");
             WriteInPlace(outside / "later.txt", "written");
         },
         "sub\\b.txt", 7, false},
        {"an archive rewritten through a shared mapping", nullptr,
         [&] { WriteThroughAMapping(base / "a.grp", ArchiveBytes({{"RENAME.TXT", "in", 5}})); }, "rename.txt", 2},
        {"a linked folder's name given to another", [&] {
             Put(outside / "d" / "x.txt", "x");
             fs::create_directory_symlink(outside / "d", base / "d");
         },
         [&] {
             // The link in the base folder keeps its text, yet now leads to a different folder.
             // Following the old folder alone would still report 1 byte for x.txt.
             fs::rename(outside / "d", outside / "old");
             Put(outside / "d" / "x.txt", "other");
         },
         "d\\x.txt", 5},
        {"a linked archive's name given to another", [&] {
             Put(outside / "x" / "b.grp", ArchiveBytes({{"LINKED.TXT", "one", 5}}));
             fs::create_symlink(outside / "x" / "b.grp", base / "b.grp");
         },
         [&] {
             fs::rename(outside / "x", outside / "old");
             Put(outside / "x" / "b.grp", ArchiveBytes({{"LINKED.TXT", "other", 5}}));
         },
         "linked.txt", 5},
        {"the base folder's name given to another", nullptr,
         [&] {
             // The folder that was listed lives on as q, unchanged inside, so an equal path is not
             // enough to reuse its listing.
             fs::rename(dir / "p", dir / "q");
             Put(base / "sub" / "b.txt", "elsewhere");
         },
         "sub\\b.txt", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // All rows share one base path, so each starts from a cleared tree. q is what a rename of
        // the base leaves behind, and outside is emptied and made again because the links and
        // targets differ by row.
        fs::remove_all(dir / "p");
        fs::remove_all(dir / "q");
        fs::remove_all(outside.Path());
        fs::create_directories(outside.Path());
        Put(base / "a.txt", "a", t);
        Put(base / "sub" / "b.txt", "bb", t);
        Put(base / "a.grp", ArchiveBytes({{"PACKED.TXT", "in", 5}}), t);
        if (c.before)
            c.before();

        BuildFileIndex(base.string());
        const std::string first = Listing();
        FreeFileIndex();
        BuildFileIndex(base.string()); // kept from this build on
        // Noted only after the second build, so the check below holds however many reads the first
        // two needed.
        const uint64_t reads = ListingsRead();
        FreeFileIndex();
        BuildFileIndex(base.string());
        EXPECT_EQ(ListingsRead(), reads) << "untouched, yet read again";
        EXPECT_EQ(Listing(), first);
        EXPECT_EQ(ReadAll("sub\\b.txt"), "bb");

        c.make();
        FreeFileIndex();
        BuildFileIndex(base.string());
        EXPECT_EQ(ListingsRead(), reads + (c.listedAgain ? 1 : 0));
        const bool found = Entry(c.name) != nullptr;
        // The read comes before the entry's size is checked: when the listing is kept, the size is
        // put right by opening the file, so B.TXT goes from 2 to 7 here and the last check depends
        // on that order.
        EXPECT_EQ(found ? int32_t(ReadAll(c.name).size()) : -1, c.size) << "read cut or missing";
        const FileIndexEntry* e = Entry(c.name);
        EXPECT_EQ(e ? e->size : -1, c.size);
    }
}

// A child of the process (a test's own fork) that builds the same folder after a change
// leaves the parent's knowledge of that change as it was.
TEST_F(FileIndexTest, AForkedChildLeavesTheParentSeeingTheChange)
{
    Put(dir / "a.txt", "a");
    BuildFileIndex(dir.Path().string());
    FreeFileIndex();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child reports through its exit status, 0 when it saw 3 bytes, and leaves by _exit so
        // that it runs no test teardown and does not delete the folder the parent still needs.
        WriteInPlace(dir / "a.txt", "abc");
        BuildFileIndex(dir.Path().string());
        const FileIndexEntry* e = Entry("a.txt");
        ::_exit(e && e->size == 3 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    BuildFileIndex(dir.Path().string());
    ASSERT_NE(Entry("a.txt"), nullptr);
    EXPECT_EQ(Entry("a.txt")->size, 3);
}

TEST_F(FileIndexTest, NewestStampWinsBetweenLooseFileAndArchiveAcrossTheWrap)
{
    // Stamps count seconds since 1601 in 32 bits and wrapped in April 2009: a file of
    // 2008 has a large stamp, one of 2010 a small one. The later file must still win.
    const int64_t y2008 = UnixDay(2008, 6, 1), y2009a = UnixDay(2009, 1, 10), y2009b = UnixDay(2009, 2, 1),
                  y2010 = UnixDay(2010, 6, 1);
    // The rows prove something only if the stamps really cross the wrap. Midnight on 1 June 2008
    // gives about 4267 million and the same day in 2010 about 35 million, so a plain comparison
    // would serve the 2008 file.
    ASSERT_GT(FileIndexTimeStamp(y2008), FileIndexTimeStamp(y2010));

    struct Case {
        int64_t loose, packed;
        const char* served;
    } cases[] = {
        {y2010, y2008, "loose"},  {y2008, y2010, "packed"}, {y2009b, y2009a, "loose"},
        {y2009a, y2009b, "packed"}, {y2010, y2009a, "loose"}, {y2009b, y2010, "packed"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string("loose ") + std::to_string(c.loose) + " packed " + std::to_string(c.packed));
        gvtest::TempDir base;
        // The two spellings differ in case and fold to one name, so loose file and member compete
        // for a single entry.
        Put(base / "pack.grp", ArchiveBytes({{"SCREEN\\X.TXT", "packed", FileIndexTimeStamp(c.packed)}}));
        Put(base / "Screen" / "x.txt", "loose", c.loose);
        BuildFileIndex(base.Path().string());
        EXPECT_EQ(ReadAll("screen\\x.txt"), c.served);
        EXPECT_EQ(GetFileIndexEntryCount(), 2); // the archive file and one X.TXT
    }
}

TEST_F(FileIndexTest, OfTwoArchivesTheNewerMemberIsServed)
{
    Put(dir / "a.grp", ArchiveBytes({{"m.txt", "from a", FileIndexTimeStamp(UnixDay(2008, 1, 1))}}));
    Put(dir / "b.grp", ArchiveBytes({{"M.TXT", "from b", FileIndexTimeStamp(UnixDay(2011, 1, 1))}}));
    BuildFileIndex(dir.Path().string());
    EXPECT_EQ(ReadAll("m.txt"), "from b");
    EXPECT_EQ(Entry("m.txt")->archive, 2);
    ASSERT_EQ(GetGroupArchivePaths().size(), 2u);
}

TEST_F(FileIndexTest, NonEnglishNamesAreReportedAndStillIndexed)
{
    Put(dir / "caf\xc3\xa9" / "menu.txt", "c");
    platform::ScopedLogCapture log;
    BuildFileIndex(dir.Path().string());
    const std::string expected = "MessageBox [Error] Incorrect filename <" + dir.Path().string() +
                                 "/caf\xc3\xa9>! Please, remove this file, it contains non-english symbols";
    EXPECT_NE(log.Text().find(expected), std::string::npos) << log.Text();
    EXPECT_GE(FindFileIndexEntry("CAF\xc3\xa9\\MENU.TXT"), 0); // reported, and still walked
}

TEST_F(FileIndexTest, RegisterLooseFileAddsOrRefreshesEntries)
{
    Put(dir / "pack.grp", ArchiveBytes({{"SAVE\\A.XML", "packed", 7}}));
    Put(dir / "old.txt", "old");
    BuildFileIndex(dir.Path().string());
    // Kept to show that registering does not move an entry, so an index held by a caller stays
    // good.
    int packed = FindFileIndexEntry("save\\a.xml");
    ASSERT_GE(packed, 0);
    EXPECT_EQ(GrpRegisterLooseFile("nothing\\here.xml"), -1);

    // An archive member becomes a loose file served from disk.
    Put(dir / "save" / "A.xml", "loose now");
    EXPECT_EQ(GrpRegisterLooseFile("Save\\a.XML"), packed);
    EXPECT_EQ(Entry("save\\a.xml")->archive, 0);
    EXPECT_EQ(ReadAll("save\\a.xml"), "loose now");

    // A new file is appended after the sorted entries and found by any case.
    int count = GetFileIndexEntryCount();
    // The index holds OLD.TXT, PACK.GRP and SAVE\A.XML, so count is 3. LOC.XML would sort first
    // but gets index 3, and the lookup has to find it outside the sorted part.
    Put(dir / "loc.xml", "<loc/>");
    EXPECT_EQ(GrpRegisterLooseFile("loc.xml"), count);
    EXPECT_EQ(GetFileIndexEntryCount(), count + 1);
    EXPECT_EQ(FindFileIndexEntry("LOC.XML"), count);
    EXPECT_EQ(ReadAll("Loc.Xml"), "<loc/>");
    EXPECT_EQ(GrpRegisterLooseFile("LOC.xml"), count); // refreshed, not added twice
    EXPECT_EQ(GetFileIndexEntryCount(), count + 1);
}

TEST_F(FileIndexTest, RefreshingAnOpenEntryLeavesTheOpenHandleReadingItsFile)
{
    Put(dir / "f.txt", "first");
    BuildFileIndex(dir.Path().string());
    GrpFile* before = GrpOpen("f.txt");
    ASSERT_NE(before, nullptr);
    // Removing first makes the second file a new one under the same name; the open handle keeps
    // the removed file.
    fs::remove(dir / "f.txt");
    Put(dir / "f.txt", "second!");
    GrpRegisterLooseFile("f.txt");
    GrpFile* after = GrpOpen("f.txt");
    ASSERT_NE(after, nullptr);
    GrpClose(before); // must not close the new entry's file
    char buf[16] = {};
    EXPECT_EQ(GrpRead(buf, after, sizeof buf), 7u);
    EXPECT_STREQ(buf, "second!");
    // Only the handle opened after the refresh counts; the close of the earlier one must not have
    // lowered this.
    EXPECT_EQ(Entry("f.txt")->openCount, 1);
    GrpClose(after);
    EXPECT_EQ(Entry("f.txt")->osHandle, nullptr);
}

TEST_F(FileIndexTest, PreloadedFilesAreReadFromMemory)
{
    Put(dir / "screen" / "s1" / "a.png", "AAAA");
    Put(dir / "screen" / "s2" / "b.png", "BBBBBB");
    Put(dir / "music" / "m.ogg", "OggS");
    Put(dir / "pack.grp", ArchiveBytes({{"SCREEN\\S1\\C.XML", "<c/>", 3}}));
    BuildFileIndex(dir.Path().string());
    GrpPreloadMatching("Screen\\S1");
    auto a = GetFileIndexMemoryCopy(FindFileIndexEntry("screen\\s1\\a.png"));
    auto c = GetFileIndexMemoryCopy(FindFileIndexEntry("screen\\s1\\c.xml"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    // A copy carries one extra byte after the file's bytes, so four bytes of text make a vector of
    // five and the last one is left out.
    EXPECT_EQ(std::string(a->begin(), a->end() - 1), "AAAA");
    EXPECT_EQ(std::string(c->begin(), c->end() - 1), "<c/>");
    EXPECT_EQ(GetFileIndexMemoryCopy(FindFileIndexEntry("screen\\s2\\b.png")), nullptr);

    // The file changes on disk after preloading; reads keep coming from the copy.
    Put(dir / "screen" / "s1" / "a.png", "ZZZZ");
    GrpFile* f = GrpOpen("screen\\s1\\a.png");
    ASSERT_NE(f, nullptr);
    char buf[4];
    EXPECT_EQ(GrpRead(buf, f, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "AAAA");
    GrpClose(f);
}

TEST_F(FileIndexTest, PreloadOnAWorkerWhileTheMainThreadReads)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        // Length and letter together tell the files apart: 0 and 26 share the letter a but are
        // 1000 and 1026 bytes long.
        std::string body(1000 + i, char('a' + i % 26));
        Put(dir / "screen" / ("f" + std::to_string(i) + ".bin"), body);
        Put(dir / "other" / ("g" + std::to_string(i) + ".bin"), body);
    }
    BuildFileIndex(dir.Path().string());
    std::thread worker([] { GrpPreloadMatching("screen\\"); });
    for (int round = 0; round < 5; ++round)
        for (int i = 0; i < 40; ++i) {
            std::string want(1000 + i, char('a' + i % 26));
            ASSERT_EQ(ReadAll("screen\\f" + std::to_string(i) + ".bin"), want);
            ASSERT_EQ(ReadAll("other\\g" + std::to_string(i) + ".bin"), want);
        }
    worker.join();
    for (int i = 0; i < 40; ++i) {
        EXPECT_NE(GetFileIndexMemoryCopy(FindFileIndexEntry("screen\\f" + std::to_string(i) + ".bin")), nullptr);
        // Preloading and reading both have to give back each open they made, or the count would
        // stay above 0.
        EXPECT_EQ(Entry("screen\\f" + std::to_string(i) + ".bin")->openCount, 0);
    }
}

TEST_F(FileIndexTest, NamesWithEmptyDotOrDotDotPartsAreRefusedEverywhere)
{
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"", true},
        {"screen\\menu\\layout.xml", true},
        {"screen\\menu\\", true},
        {"a..b\\.hidden\\x..", true},
        {"..", false},
        {".", false},
        {"..\\outside.xml", false},
        {"screen\\..\\..\\outside.xml", false},
        {"screen\\Journal\\task_..\\..\\..\\outside\\layout.xml", false},
        {"screen\\Journal\\..\\..\\..\\outside\\layout.xml", false},
        {"screen/../../outside.xml", false},
        {"screen\\.\\layout.xml", false},
        {"screen\\\\layout.xml", false},
        {"\\etc\\passwd", false},
        {"/etc/passwd", false},
        {"screen\\..", false},
        {"\\", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeDataName(c.name), c.safe) << c.name;

    // A file beside the data folder, reachable only through "..".
    Put(dir / "data" / "screen" / "layout.xml", "<in/>");
    Put(dir / "outside.xml", "<out/>");
    // The base is the inner folder, which makes outside.xml a real file one step above it; the
    // refusals cannot come from the file being absent.
    BuildFileIndex((dir / "data").string());
    for (const char* name : {"..\\outside.xml", "screen\\..\\..\\outside.xml", "screen/../../outside.xml"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FindFileIndexEntry(name), -1);
        EXPECT_EQ(GrpOpen(name), nullptr);
        EXPECT_EQ(GrpRegisterLooseFile(name), -1);
        EXPECT_TRUE(ResolveFileIndexPath(name).empty());
    }
    EXPECT_EQ(ReadAll("screen\\layout.xml"), "<in/>");
    EXPECT_EQ(ResolveFileIndexPath("screen\\layout.xml"), dir.Path() / "data" / "screen" / "layout.xml");
}

} // namespace
