/*
 * Checks pak mounting and lookup, the stream calls of PakInterface, its global instance and
 * StringToUpper. PakBytes builds a pak image in memory from Records, Put writes it to the
 * fixture's temporary directory, and BuildFileIndex has to run after that, since mounting also
 * looks the pak up in the index. A PakInterface then mounts it, and the tests compare its table
 * with offsets worked out from the byte layout. Working directory and file index outlast a single
 * test, so the fixture restores the one and frees the other.
 */
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "files/FileIndex.h"
#include "files/PakInterface.h"
#include "platform/StringCase.h"
#include "platform/Log.h"
#include "tests/files/GrpTestSupport.h"

using namespace grptest;

namespace {

struct Record {
    std::string name;
    std::string data;
};

// Writes an 8-byte header, then per record a zero flag byte, a one-byte name length, the name, a
// 4-byte size and 8 time bytes, which is 14 bytes plus the name. The 0x80 end byte and the data
// blocks in record order follow. No offsets are stored, so a reader has to add up the sizes. The
// single length byte limits names to 255 characters.
std::string PakBytes(const std::vector<Record>& records, uint32_t magic = 0xBAC04AC0, uint32_t version = 0,
                     bool endByte = true)
{
    std::string out;
    PutU32(out, magic);
    PutU32(out, version);
    for (auto& r : records) {
        out += char(0);
        out += char(r.name.size());
        out += r.name;
        PutU32(out, uint32_t(r.data.size()));
        out += std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    }
    if (endByte)
        out += char(0x80);
    for (auto& r : records)
        out += r.data;
    return out;
}

// Mounting opens the pak relative to the working directory, and again through the index.
class PakTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cwd = fs::current_path();
        fs::current_path(dir.Path());
    }
    void TearDown() override
    {
        // The temporary directory is removed with the fixture, after TearDown, so the process has
        // to leave it here first.
        fs::current_path(m_cwd);
        FreeFileIndex();
    }
    gvtest::TempDir dir;
    fs::path m_cwd;
};

TEST_F(PakTest, DirectoryOffsetsFollowTheEndByte)
{
    // Header 8, first record 14 + 3 = 17, second 14 + 5 = 19 and end byte 1 put the data at 45.
    // The second block follows at 45 + 10 = 55, and the file ends at 75.
    Put(dir / "main.pak", PakBytes({{"abc", std::string(10, 'a')}, {"de\\fg", std::string(20, 'b')}}));
    BuildFileIndex(dir.Path().string());
    PakInterface pak;
    ASSERT_TRUE(pak.MountPakFile("main.pak"));
    const PakTableEntry* first = pak.FindPakEntry("ABC");
    const PakTableEntry* second = pak.FindPakEntry("De\\Fg");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->offset, 45u);
    EXPECT_EQ(first->size, 10u);
    EXPECT_EQ(second->offset, 55u);
    EXPECT_EQ(second->size, 20u);
    EXPECT_EQ(second->name, "de\\fg");
    // The stored bytes 01 to 08 are read as one little-endian 64-bit number, so the last byte
    // becomes the highest.
    EXPECT_EQ(second->fileTime, 0x0807060504030201ull);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second->mapping->view) + second->offset, 20), std::string(20, 'b'));
    const PakTableEntry* self = pak.FindPakEntry("main.pak");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->offset, 0u);
    EXPECT_EQ(self->size, 75u);
}

TEST_F(PakTest, BadPakFilesAreRefused)
{
    // This pak is 75 bytes long too. The cut at 6 falls in the header, the one at 15 in the first
    // record's size field (bytes 13 to 16), and the one at 60 in the second data block (bytes 55
    // to 74). A cut directory counts as ended, while missing data refuses the pak.
    const std::vector<Record> two = {{"abc", std::string(10, 'a')}, {"defgh", std::string(20, 'b')}};
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        size_t entries; // table entries afterwards, the pak itself included
    } cases[] = {
        {"good", PakBytes(two), true, 3},
        {"wrong magic", PakBytes(two, 0xBAC04AC1), false, 1},
        {"wrong version", PakBytes(two, 0xBAC04AC0, 1), false, 1},
        {"header cut", PakBytes(two).substr(0, 6), false, 1},
        {"no end byte, taken as ended", PakBytes({{"abc", ""}}, 0xBAC04AC0, 0, false), true, 2},
        {"data cut", PakBytes(two).substr(0, 60), false, 1},
        {"record cut", PakBytes(two).substr(0, 15), true, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(dir / "main.pak", c.bytes);
        BuildFileIndex(dir.Path().string());
        // A new instance per case starts with an empty table, so the entry counts do not add up
        // across cases.
        PakInterface pak;
        platform::ScopedLogCapture log;
        EXPECT_EQ(pak.MountPakFile("main.pak"), c.ok);
        EXPECT_EQ(log.Text().find("is refused") != std::string::npos, c.entries == 1 && !c.ok);
        EXPECT_EQ(pak.PakEntryCount(), c.entries);
        EXPECT_EQ(pak.FindPakEntry("abc") != nullptr, c.entries > 1);
    }
}

TEST_F(PakTest, MissingOrUnindexedPakIsRefused)
{
    // Built while the directory is still empty, so the pak written further down exists on disk but
    // not in the index.
    BuildFileIndex(dir.Path().string());
    PakInterface pak;
    EXPECT_FALSE(pak.MountPakFile("main.pak"));
    EXPECT_EQ(pak.PakEntryCount(), 0u);

    // Present in the working directory but not in the index: mapped, then refused.
    Put(dir / "main.pak", PakBytes({{"abc", "x"}}));
    EXPECT_FALSE(pak.AddPakFile("main.pak"));
    EXPECT_EQ(pak.PakEntryCount(), 1u);
    EXPECT_EQ(pak.FindPakEntry("abc"), nullptr);
}

TEST_F(PakTest, OperationsForwardToTheGroupFiles)
{
    std::string data = "0123456789abcdefghij";
    // 0xC8 is 200, which as a signed char is 200 - 256 = -56. It makes the file 21 bytes long, so
    // seeking to -10 from the end lands on 11 and leaves 10 of the 12 requested bytes.
    data += char(0xC8);
    Put(dir / "file.bin", data);
    BuildFileIndex(dir.Path().string());
    PakInterface pak;
    EXPECT_EQ(pak.Open("nope", "rb"), nullptr);
    EXPECT_EQ(pak.OpenWide(u"file.bin", u"rb"), nullptr);
    GrpFile* f = pak.Open("FILE.BIN", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pak.Seek(f, -10, 2), 11);
    char buf[12] = {};
    EXPECT_EQ(pak.Read(buf, 4, 3, f), 10u); // bytes, not elements
    EXPECT_TRUE(pak.IsEof(f));
    EXPECT_EQ(pak.GetChar(f), -1);
    EXPECT_EQ(pak.Seek(f, 20, 0), 20);
    EXPECT_EQ(pak.GetChar(f), -56); // sign-extended
    EXPECT_EQ(pak.Tell(f), 21);
    EXPECT_EQ(pak.Seek(f, 0, 0), 0);
    EXPECT_EQ(pak.GetChar(f), '0');
    // The call answers 0 and does not move the position back: the next character is '1', not '0'
    // again.
    EXPECT_EQ(pak.UngetChar('0', f), 0);
    EXPECT_EQ(pak.GetChar(f), '1');
    EXPECT_EQ(pak.GetLine(buf, 12, f), buf);
    EXPECT_EQ(pak.GetLineWide(nullptr, 0, f), nullptr);
    // The product 2^80 does not fit a 64-bit size_t. The expected answer is 0 bytes, as buf holds
    // only 12.
    EXPECT_EQ(pak.Read(buf, size_t(1) << 40, size_t(1) << 40, f), 0u);
    EXPECT_EQ(pak.Close(f), 0);

    EXPECT_TRUE(pak.IsEof(nullptr));
    EXPECT_EQ(pak.Tell(nullptr), 0);
    EXPECT_EQ(pak.FindFirst("*.*", nullptr), -1);
    EXPECT_FALSE(pak.FindNext(0, nullptr));
    EXPECT_TRUE(pak.EndFind(0));
}

TEST(PakInterfaceGlobal, TheFirstInstanceIsPublished)
{
    // An instance has to be published before this body constructs one of its own.
    ASSERT_NE(gPakInterface, nullptr);
    EXPECT_EQ(GetPakInterface(), gPakInterface);
    PakInterface second;
    EXPECT_EQ(GetPakInterface(), gPakInterface);
}

TEST(StringToUpper, ChangesOnlyTheLetters)
{
    EXPECT_EQ(StringToUpper("Arial_12 b\\x.png"), "ARIAL_12 B\\X.PNG");
    EXPECT_EQ(StringToUpper(std::string("\xe9t\xe9", 3)), std::string("\xe9T\xe9", 3));
    EXPECT_EQ(StringToUpper(""), "");
}

} // namespace
