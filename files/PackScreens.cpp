#include <cstdio>
#include <memory>

#include "files/GrpArchive.h"
#include "files/ImageLib.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

fs::path Native(const fs::path& folder, const std::string& name)
{
    std::string native = name;
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return folder / native;
}

bool CopyReplacing(const fs::path& from, const fs::path& to)
{
    fs::path tmp = to;
    tmp += ".tmp";
    std::error_code ec;
    fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(tmp, to, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace

void PackScreens(const fs::path& outputFolder)
{
    std::vector<GrpPackRecord> listing;
    ListFilesForPacking(listing, "screen\\*.*", true);
    for (auto& r : listing) {
        std::printf("%s\n", r.name.c_str());
        std::fflush(stdout);

        std::string dest = "SCREEN_PACKED\\" + (r.name.size() > 7 ? r.name.substr(7) : std::string());
        size_t slash = dest.rfind('\\');
        std::string folder = dest.substr(0, slash + 1);
        std::string file = dest.substr(slash + 1);
        bool png = r.name.find(".PNG") != std::string::npos;
        if (size_t cut = file.find(".PNG"); cut != std::string::npos)
            file.resize(cut);
        std::error_code ec;
        fs::create_directories(Native(outputFolder, folder), ec);

        if (!png) {
            if (!CopyReplacing(r.diskPath, Native(outputFolder, dest)))
                platform::OutputDebugString("Error: file " + r.name + " can not be copied\n");
            continue;
        }
        std::unique_ptr<ImageLib::Image> image(ImageLib::GetImage(r.diskPath.string(), true));
        if (!image || !image->bits)
            continue;
        size_t pixels = size_t(image->width) * size_t(image->height);
        bool opaque = true;
        for (size_t i = 0; i < pixels && opaque; ++i)
            opaque = (image->bits[i] >> 24) == 0xFF;
        const std::string base = Native(outputFolder, folder + file).string();
        if (opaque) {
            ImageLib::WriteJPEGImage(base + ".JPG", image.get(), 90);
            continue;
        }
        ImageLib::WriteJPEGImage(base + ".JPG", image.get(), 96);
        for (size_t i = 0; i < pixels; ++i)
            image->bits[i] = 0xFF000000u | (image->bits[i] >> 24) * 0x010101u;
        ImageLib::WritePNGImage(base + "_.PNG", image.get());
    }
}
