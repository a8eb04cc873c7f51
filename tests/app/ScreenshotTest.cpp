// Screenshot numbering and files, and the image dump page with its files.
#include "TestApp.h"

#include "app/Screenshot.h"
#include "base/Utils.h"
#include "app/WidgetManager.h"
#include "graphics/MemoryImage.h"
#include "platform/Log.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using gvtest::TestApp;

// Width and height from a PNG file's header.
std::pair<int, int> PngSize(const fs::path& p)
{
    const std::string b = gvtest::ReadFile(p);
    // The height ends at byte 23, so 24 bytes keep the reads below in range. A file that is too
    // short or not a PNG gives 0 x 0, which matches no expected size.
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0)
        return {0, 0};
    // Joins four bytes, highest first. The cast to uint8_t comes before the widening, so that a
    // byte of 0x80 or more does not turn negative.
    auto be = [&](size_t at) {
        return int(uint8_t(b[at])) << 24 | int(uint8_t(b[at + 1])) << 16 | int(uint8_t(b[at + 2])) << 8 |
               int(uint8_t(b[at + 3]));
    };
    // The header chunk follows the 8-byte signature. After its 4-byte length and 4-byte type the
    // width stands at byte 16 and the height at byte 20.
    return {be(16), be(20)};
}

// Splits at newlines and leaves them out. Text after the last newline is dropped, so a final line
// counts only if it is ended.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

TEST(ScreenshotNumber, OneMoreThanTheHighestImageFile)
{
    struct Case {
        std::vector<std::string> files;
        int expected;
    };
    // Numbers are compared as numbers, so 10 beats 3. A name counts only if it is "image", digits
    // and ".png" with nothing after it: in the third case just image3.png is left, which gives 4.
    // A folder that is empty or does not exist starts at 1.
    const Case cases[] = {
        {{}, 1},
        {{"image3.png", "image10.png"}, 11},
        {{"image3.png", "shot12.png", "image40.jpg", "imagex.png", "image7.png.txt"}, 4},
        {{"image0.png"}, 1},
    };
    for (const Case& c : cases) {
        gvtest::TempDir dir;
        for (const std::string& f : c.files)
            gvtest::WriteFile(dir / f, "x");
        EXPECT_EQ(Fw::NextScreenshotNumber(dir.Path().string() + "/"), c.expected) << c.files.size();
    }
    EXPECT_EQ(Fw::NextScreenshotNumber("/nonexistent/folder/"), 1);
}

class ImageTools : public ::testing::Test {
protected:
    void SetUp() override { Fw::SetAppDataFolder(data.Path().string() + "/"); }
    void TearDown() override
    {
        images.clear();
        // The folder setting is global, so it is reset for the tests that follow.
        Fw::SetAppDataFolder("");
    }
    // Creates an image of one colour that belongs to the application and so appears in its dump.
    // The vector holds pointers, so the returned reference stays valid when more images are added.
    Fw::MemoryImage& AddImage(int w, int h, uint32_t argb)
    {
        images.push_back(std::make_unique<Fw::MemoryImage>(&app));
        Fw::MemoryImage& m = *images.back();
        m.Allocate(w, h);
        uint32_t* p = m.GetPixels();
        std::fill(p, p + size_t(w) * size_t(h), argb);
        return m;
    }
    std::string Page() const { return gvtest::ReadFile(data / "_dump" / "imagelist.html"); }

    gvtest::TempDir data;
    // Declared before the application, so that the headless window system is in place when the
    // application is constructed and outlives it.
    platform::ScopedWindowSystem ws{platform::Backend::Headless};
    TestApp app;
    std::vector<std::unique_ptr<Fw::MemoryImage>> images;
};

TEST_F(ImageTools, F11WritesNumberedScreenshotsOfTheScreen)
{
    Fw::MemoryImage& screen = AddImage(64, 48, 0xFF336699);
    app.widgetManager->screenImage = &screen;
    // The existing number 4 makes the two key presses write 5 and 6.
    gvtest::WriteFile(data / "_screenshots" / "image4.png", "old");
    app.HandleDebugKey(platform::VK_F11);
    app.HandleDebugKey(platform::VK_F11);
    // The widget manager was only lent the image, which the fixture owns. The pointer is taken
    // back before TearDown frees it.
    app.widgetManager->screenImage = nullptr;
    EXPECT_EQ(PngSize(data / "_screenshots" / "image5.png"), std::make_pair(64, 48));
    EXPECT_EQ(PngSize(data / "_screenshots" / "image6.png"), std::make_pair(64, 48));
    EXPECT_FALSE(fs::exists(data / "_dump"));
}

TEST_F(ImageTools, EmptyRegistryGivesTotalsOfZero)
{
    app.DumpImageList();
    const std::vector<std::string> lines = Lines(Page());
    ASSERT_GE(lines.size(), 16u);
    // Only the beginning of the first line is compared, as more text follows it on the page. From
    // the third line on, the page must match exactly.
    EXPECT_EQ(lines[0].rfind("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>", 0), 0u);
    EXPECT_EQ(lines[1], "</B></FONT><BR>");
    const std::vector<std::string> rest(lines.begin() + 2, lines.end());
    const std::vector<std::string> expected = {
        "Total Image Allocation: 0 bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4><TD>Totals</TD>",
        "<TD>0</TD>", "<TD>0</TD>", "<TD>0</TD>", "<TD>0</TD>", "<TD>0</TD>",
        "<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>",
        "<TD>0</TD>", "<TD>0</TD>", "<TD>0</TD>", "<TD>&nbsp;</TD>",
        "</TABLE></CENTER></BODY></HTML>"};
    EXPECT_EQ(rest, expected);
}

TEST_F(ImageTools, RowsListImagesLargestFirstWithTheirItems)
{
    // At 4 bytes a pixel this image takes 400 bytes and the next one 20,000, together 20,400. The
    // small one is added first but must come second, as number 0001.
    AddImage(10, 10, 0xFF000000).filePath = "images\\small";
    Fw::MemoryImage& big = AddImage(100, 50, 0xFF00FF00);
    big.hasPartialAlpha = true;
    big.hasTransparency = false;
    app.DumpImageList();
    const std::string page = Page();
    EXPECT_NE(page.find("Total Image Allocation: 20,400 bytes<BR>"), std::string::npos);
    const std::string bigRow = "<TR>\n"
                               "<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
                               "<TD ALIGN=RIGHT>100 x 50<BR>20,000 bytes</TD>\n"
                               "<TD>mBits<BR>20,000</TD>\n"
                               "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
                               "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>HasAlpha</TD>\n<TD>&nbsp;</TD>\n"
                               "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
                               "<TD>&nbsp;</TD>\n"
                               "</TR>\n";
    EXPECT_NE(page.find(bigRow), std::string::npos) << page;
    const size_t smallRow = page.find("<TD><A HREF=img0001.png>");
    ASSERT_NE(smallRow, std::string::npos);
    // The search starts at the small image's row, so the path cannot be found in the row of the
    // big one.
    EXPECT_NE(page.find("<TD>images\\small</TD>", smallRow), std::string::npos);
    EXPECT_NE(page.find("<TD>Totals</TD>\n<TD>20,400</TD>\n<TD>20,400</TD>\n"), std::string::npos);
    EXPECT_EQ(PngSize(data / "_dump" / "img0000.png"), std::make_pair(100, 50));
    EXPECT_TRUE(fs::exists(data / "_dump" / "thumb0000.jpg"));
    EXPECT_TRUE(fs::exists(data / "_dump" / "thumb0001.jpg"));
}

TEST_F(ImageTools, MemoryItemsOfOneImage)
{
    Fw::MemoryImage& m = AddImage(20, 10, 0xFF102030);
    Fw::ImageMemoryUse use = Fw::MeasureImageMemory(m);
    EXPECT_EQ(use.bits, 800);
    EXPECT_EQ(use.Total(), 800);
    ASSERT_TRUE(m.ConvertToPalette());
    use = Fw::MeasureImageMemory(m);
    // One index byte for each of the 200 pixels, plus 256 palette entries of 4 bytes.
    EXPECT_EQ(use.palette, 200 + 1024);
    EXPECT_EQ(use.Total(), use.bits + use.palette);
}

TEST_F(ImageTools, ADumpReplacesThePreviousOneAndNeverFollowsALink)
{
    AddImage(8, 8, 0xFFFFFFFF);
    AddImage(4, 4, 0xFFFFFFFF);
    app.DumpImageList();
    EXPECT_TRUE(fs::exists(data / "_dump" / "img0001.png"));
    // Destroying the image takes it out of the next dump, so its file from the first dump must be
    // gone as well.
    images.pop_back();
    app.DumpImageList();
    EXPECT_TRUE(fs::exists(data / "_dump" / "img0000.png"));
    EXPECT_FALSE(fs::exists(data / "_dump" / "img0001.png"));

    // A link in the dump's place is removed as a link; what it points to stays.
    gvtest::TempDir elsewhere;
    gvtest::WriteFile(elsewhere / "keep.txt", "keep");
    // The real folder has to go first, because a link cannot be created where something already
    // exists.
    fs::remove_all(data / "_dump");
    fs::create_directory_symlink(elsewhere.Path(), data / "_dump");
    app.DumpImageList();
    EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
    EXPECT_FALSE(fs::exists(elsewhere / "imagelist.html"));
    EXPECT_FALSE(fs::is_symlink(data / "_dump"));
    EXPECT_TRUE(fs::exists(data / "_dump" / "imagelist.html"));
}

// The page is written whole or not at all, as every other file: a disk that fills part way
// through leaves no cut page, and the run names it.
TEST_F(ImageTools, ADiskFullUnderTheImageListLeavesNoCutPage)
{
    AddImage(8, 8, 0xFFFFFFFF);
    platform::ScopedLogCapture log;
    {
        // The inner scope ends the shortage before the second dump below, which must then write
        // the whole page.
        gvtest::ScopedFullDisk full(100); // room for the page's first lines
        app.DumpImageList();
    }
    const fs::path page = data / "_dump" / "imagelist.html";
    EXPECT_FALSE(fs::exists(page)) << Page();
    // The log has to name the page by its full path together with the system's reason.
    EXPECT_NE(log.Text().find(page.string() + " is not written: File too large"), std::string::npos) << log.Text();
    for (const std::string& name : gvtest::ListFolder(data / "_dump"))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << ": no temporary file left";
    app.DumpImageList();
    EXPECT_NE(Page().find("</HTML>"), std::string::npos);
}

TEST_F(ImageTools, ShiftF11WritesTheDump)
{
    // The key handler sees Shift through the widget manager's key table, so setting the entry is
    // enough. With it F11 writes the dump instead of a screenshot.
    app.widgetManager->keyDown[platform::VK_SHIFT] = true;
    app.HandleDebugKey(platform::VK_F11);
    EXPECT_TRUE(fs::exists(data / "_dump" / "imagelist.html"));
    EXPECT_FALSE(fs::exists(data / "_screenshots"));
}

} // namespace
