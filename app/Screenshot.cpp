// Developer screenshots of the screen image, and the dump of every registered image as
// PNG files with JPEG thumbnails and an HTML page listing their memory use.
#include "app/Screenshot.h"

#include "app/AppBase.h"
#include "base/Utils.h"
#include "app/WidgetManager.h"
#include "files/ImageLib.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/ImageTextureSet.h"
#include "graphics/MemoryImage.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <vector>

namespace Fw {

namespace fs = std::filesystem;

namespace {

// Groups the digits in threes from the right. A comma goes in wherever the number of digits still
// to come is a multiple of three: 1234567 gets one before the 2 (six left) and one before the 5
// (three left), giving 1,234,567. The sign is added at the end so that it doesn't count as a
// digit.
std::string Commas(int64_t n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

// A code not listed here gives an empty string, so the texture cell of the dump then shows only
// the byte count.
const char* TextureFormatName(int format)
{
    switch (format) {
    case 1: return "A8R8G8B8";
    case 2: return "A4R4G4B4";
    case 4: return "R5G6B5";
    case 8: return "Palette8";
    default: return "";
    }
}

// Copies pixels into an image the writers take.
bool WritePixels(const std::string& path, const uint32_t* pixels, int w, int h, bool jpeg)
{
    ImageLib::Image out(w, h);
    // The source must hold w * h packed four-byte pixels with no padding between rows. Widening to
    // size_t before multiplying keeps large sizes from overflowing int.
    std::memcpy(out.bits, pixels, size_t(w) * size_t(h) * 4);
    return jpeg ? ImageLib::WriteJPEGImage(path, &out, 80) : ImageLib::WritePNGImage(path, &out);
}

// The dump folder holds only the dump: whatever has its name is removed first, a link
// as the link itself, never what it points to.
void ClearDumpFolder(const std::string& folder)
{
    // The trailing slash has to go: on POSIX systems a path ending in a slash resolves a link to
    // its target, and the check below would then see the target and not the link.
    const std::string native = NativePath(RemoveTrailingSlash(folder));
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(native, ec);
    if (ec || !fs::exists(st))
        return;
    // The status was taken without following links, so a link to a folder is not a directory here
    // and goes to the plain remove, which deletes only the link.
    if (fs::is_directory(st))
        DeleteDirectoryTree(native);
    else
        fs::remove(native, ec);
}

} // namespace

// Takes the highest number and not the file count, so gaps are never refilled: with image2.png and
// image7.png the result is 8. A folder that can't be opened gives no entries and so 1.
int NextScreenshotNumber(const std::string& folder)
{
    int highest = 0;
    std::error_code ec;
    for (fs::directory_iterator it(NativePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The suffix is checked separately because sscanf reports success once the number is read,
        // whatever follows it; image5.txt would otherwise count.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0)
            continue;
        int n = 0;
        if (std::sscanf(name.c_str(), "image%d.png", &n) == 1)
            highest = std::max(highest, n);
    }
    return highest + 1;
}

// Computes most items from the size of the image and what it currently holds, and only the texture
// item is read from a stored figure. A palettised 64 x 64 image has a palette item of 4096 + 1024
// = 5120 bytes.
ImageMemoryUse MeasureImageMemory(const MemoryImage& image)
{
    ImageMemoryUse use;
    // One factor is widened first so that the product is computed in 64 bits.
    const int64_t area = int64_t(image.width) * image.height;
    if (image.PixelData())
        use.bits = area * 4;
    if (image.IsPalettised())
        use.palette = area + 1024;
    // No surface-backed images exist on this system yet; their surface item stays 0.
    if (image.texture)
        use.texture = image.texture->textureMemory;
    // The size of this item doesn't depend on the area for a palettised image; otherwise it is
    // four bytes per pixel.
    if (image.DisplayFormatData())
        use.nativeAlpha = image.IsPalettised() ? 1024 : area * 4;
    if (image.HasAlphaRunLengths())
        use.alphaRuns = area;
    if (image.HasAdditiveRunLengths())
        use.additiveRuns = area;
    return use;
}

bool ReadFramePixels(AppBase& app, std::vector<uint32_t>& pixels, int& w, int& h)
{
    // The display's draw surface; the 3D renderer draws into the same surface, so this
    // holds in both modes. Without a display the widget manager's screen image stands in.
    pixels.clear();
    // The outputs are cleared before anything can fail, so a failed call doesn't leave the caller
    // with an old frame or size.
    w = h = 0;
    DDInterface* display = app.display;
    auto* screen = app.widgetManager ? dynamic_cast<MemoryImage*>(app.widgetManager->screenImage) : nullptr;
    if (display && display->drawSurface) {
        // The surface is lent to a temporary image and is missing from the display meanwhile. It
        // must go back on every path, also when it can't be adopted, so don't return from inside
        // this block.
        DDInterface::Surface surface = std::move(display->drawSurface);
        {
            // The inner scope ends the wrapper's life before the surface returns to the display.
            DDImage wrapper(display);
            if (wrapper.AdoptSurface(surface) == platform::DD_OK) {
                if (const uint32_t* p = wrapper.GetPixels()) {
                    w = wrapper.width;
                    h = wrapper.height;
                    // Copied out while the wrapper still has the surface; p must not be used after
                    // the release below.
                    pixels.assign(p, p + size_t(w) * size_t(h));
                }
                wrapper.ReleaseSurface();
            }
        }
        display->drawSurface = std::move(surface);
    } else if (screen && !dynamic_cast<DDImage*>(screen)) {
        // Reached only without a draw surface. A surface that exists but can't be read makes the
        // call fail and doesn't fall back to this image.
        if (const uint32_t* p = screen->GetPixels()) {
            w = screen->width;
            h = screen->height;
            // A negative size would turn into a huge count when converted to size_t, so it is
            // taken as 0.
            pixels.assign(p, p + size_t(std::max(w, 0)) * size_t(std::max(h, 0)));
        }
    }
    return !pixels.empty() && w > 0 && h > 0;
}

// Reads the frame before touching the disk, so no folder is made when there is nothing to save.
void AppBase::TakeScreenshot()
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!ReadFramePixels(*this, pixels, w, h))
        return;
    const std::string folder = GetAppDataFolder() + "_screenshots";
    if (platform::MakeUserFolder(folder, "screenshot folder", "no screenshot is taken").state ==
        platform::UserFolderResult::OtherOwners)
        return;
    const std::string prefix = folder + "/";
    const int n = NextScreenshotNumber(prefix);
    WritePixels(prefix + "image" + FormatString("%d.png", n), pixels.data(), w, h, false);
    // Done after the file is written, so the time spent on writing lies before the reset.
    ResetFrameTiming();
}

// Measures the registered images, sorts them by size, then writes one table row and up to two
// picture files for each. The page is built in memory and written last, after the pictures it
// refers to.
void AppBase::DumpImageList()
{
    const std::string folder = GetAppDataFolder() + "_dump";
    if (platform::MakeUserFolder(folder, "image list folder", "no image list is written").state ==
        platform::UserFolderResult::OtherOwners)
        return;
    // Clearing comes after the owner check, so a folder reported as OtherOwners is left alone. It
    // removes the folder itself too, which is why the folder is made again afterwards.
    ClearDumpFolder(folder);
    platform::MakeUserFolder(folder);
    const std::string dir = folder + "/";
    // Written whole or not at all, as every other file: a full disk leaves no cut page.
    std::ostringstream page;

    const std::time_t now = std::time(nullptr);
    page << "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" << std::asctime(std::localtime(&now))
         << "</B></FONT><BR>\n";

    struct Entry {
        ImageMemoryUse use;
        MemoryImage* image;
    };
    std::vector<Entry> list;
    int64_t grand = 0;
    for (MemoryImage* image : memoryImages) {
        const ImageMemoryUse use = MeasureImageMemory(*image);
        grand += use.Total();
        list.push_back({use, image});
    }
    // Largest first. The stable sort keeps images of equal size in the order of memoryImages, and
    // the position after sorting becomes the number in the file names, so img0000.png belongs to
    // the largest image.
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry& a, const Entry& b) { return a.use.Total() > b.use.Total(); });

    page << "Total Image Allocation: " << Commas(grand) << " bytes<BR>"
         << "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";
    ImageMemoryUse sums;
    int64_t totalSum = 0;
    // An absent item still gets a cell with a blank in it; without that, later cells of the row
    // would slide under the wrong column.
    auto cell = [&](bool present, const std::string& text) {
        page << "<TD>" << (present ? text : std::string("&nbsp;")) << "</TD>\n";
    };
    for (size_t k = 0; k < list.size(); ++k) {
        const ImageMemoryUse& u = list[k].use;
        MemoryImage& image = *list[k].image;
        // The page uses these bare names, relative to its own folder, while the writers below put
        // dir in front.
        const std::string imageName = FormatString("img%04d.png", int(k));
        const std::string thumbName = FormatString("thumb%04d.jpg", int(k));
        page << "<TR>\n";
        page << "<TD><A HREF=" << imageName << "><IMG SRC=" << thumbName << " WIDTH=64 HEIGHT=64></A></TD>\n";
        page << "<TD ALIGN=RIGHT>"
             << FormatString("%d x %d<BR>%s bytes", image.width, image.height, Commas(u.Total()).c_str())
             << "</TD>\n";
        cell(u.bits > 0, "mBits<BR>" + Commas(u.bits));
        cell(u.palette > 0, "Palletized<BR>" + Commas(u.palette));
        cell(u.surface > 0, "DDSurface<BR>" + Commas(u.surface));
        // The text is built before cell looks at its flag, so the null check on the texture is
        // needed here as well.
        cell(image.texture != nullptr, std::string("Texture<BR>") +
                                           (image.texture ? TextureFormatName(image.texture->format) : "") + "<BR>" +
                                           Commas(u.texture));
        cell(image.paletteDrawing, "Volatile");
        cell(image.alphaFlagsFixed, "Forced");
        cell(image.hasPartialAlpha, "HasAlpha");
        cell(image.hasTransparency, "HasTrans");
        cell(u.nativeAlpha > 0, "NativeAlpha<BR>" + Commas(u.nativeAlpha));
        cell(u.alphaRuns > 0, "RLAlpha<BR>" + Commas(u.alphaRuns));
        cell(u.additiveRuns > 0, "RLAdditive<BR>" + Commas(u.additiveRuns));
        cell(!image.filePath.empty(), image.filePath);
        page << "</TR>\n";

        // Summed ahead of the pixel check below, so an image that gets no files still counts in
        // the totals.
        totalSum += u.Total();
        sums.bits += u.bits;
        sums.palette += u.palette;
        sums.surface += u.surface;
        sums.texture += u.texture;
        sums.nativeAlpha += u.nativeAlpha;
        sums.alphaRuns += u.alphaRuns;
        sums.additiveRuns += u.additiveRuns;

        // An image without pixels gets no files (its thumbnail would have nothing to sample).
        MemoryImage copy(image);
        const uint32_t* pixels = copy.GetPixels();
        const int w = copy.width;
        const int h = copy.height;
        if (!pixels || w <= 0 || h <= 0)
            continue;
        std::vector<uint32_t> thumb(64 * 64);
        for (int y = 0; y < 64; ++y) {
            // Samples the middle of each of 64 equal bands, and the columns likewise, so the
            // picture is stretched or squeezed to a square. With h = 128, y = 0 reads row 1 and y
            // = 63 reads row 127; the result stays below h for small images too.
            const int64_t row = int64_t(std::floor(h * (y + 0.5))) / 64;
            for (int x = 0; x < 64; ++x) {
                const int64_t col = int64_t(std::floor((x + 0.5) * w)) / 64;
                thumb[size_t(y * 64 + x)] = pixels[size_t(row * w + col)];
            }
        }
        WritePixels(dir + thumbName, thumb.data(), 64, 64, true);
        WritePixels(dir + imageName, pixels, w, h, false);
    }
    // The totals follow the column order of the image rows: label, overall sum, four sizes, four
    // blanks under the flag columns, three sizes, and a blank under the file path. A new column
    // must be added in both places.
    page << "<TD>Totals</TD>\n";
    for (int64_t v : {totalSum, sums.bits, sums.palette, sums.surface, sums.texture})
        page << "<TD>" << Commas(v) << "</TD>\n";
    for (int i = 0; i < 4; ++i)
        page << "<TD>&nbsp;</TD>\n";
    for (int64_t v : {sums.nativeAlpha, sums.alphaRuns, sums.additiveRuns})
        page << "<TD>" << Commas(v) << "</TD>\n";
    page << "<TD>&nbsp;</TD>\n";
    page << "</TABLE></CENTER></BODY></HTML>\n";
    const std::string path = NativePath(dir + "imagelist.html");
    // A failure here is only logged; the pictures already written stay in the folder.
    if (!platform::WriteFileAtomically(path, page.str()))
        platform::LogWarning(path + " is not written: " + platform::LastWriteError(errno) + "\n");
}

} // namespace Fw
