#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "files/GrpArchive.h"
#include "files/ImageLib.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

// The output name of a listed file, or empty when a part of it would climb out of (or
// stay at) its folder: names come from the disk, where a backslash is an ordinary character.
std::string SafeDataName(const std::string& name)
{
    size_t start = 0;
    for (;;) {
        const size_t cut = name.find_first_of("\\/", start);
        const std::string part = name.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (part.empty() || part == "." || part == "..")
            return {};
        if (cut == std::string::npos)
            return name;
        start = cut + 1;
    }
}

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
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return false;
    return platform::WriteFileAtomically(to, bytes);
}

} // namespace

void PackScreens(const fs::path& outputFolder)
{
    std::vector<GrpPackRecord> listing;
    ListFilesForPacking(listing, "screen\\*.*", true);
    for (auto& r : listing) {
        std::printf("%s\n", r.name.c_str());
        std::fflush(stdout);

        const std::string inner = SafeDataName(r.name.size() > 7 ? r.name.substr(7) : std::string());
        if (inner.empty()) {
            platform::OutputDebugString("Error: file " + r.name + " has a name that leaves its folder\n");
            continue;
        }
        std::string dest = "SCREEN_PACKED\\" + inner;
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
