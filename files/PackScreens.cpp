#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "files/FileIndex.h"
#include "files/GrpArchive.h"
#include "files/ImageLib.h"
#include "platform/AtomicFile.h"
#include "platform/FileRead.h"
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

// Makes the folders of `relative` (backslash-separated) below `root` one by one. A part that
// exists as a link or as anything but a folder is refused, so no output lands where a link
// planted in the output tree points. Each folder made is added to `made`.
bool MakeFolderBelow(const fs::path& root, const std::string& relative, std::string& error, std::vector<fs::path>& made)
{
    fs::path at = root;
    size_t start = 0;
    while (start < relative.size()) {
        size_t cut = relative.find('\\', start);
        if (cut == std::string::npos)
            cut = relative.size();
        at /= relative.substr(start, cut - start);
        start = cut + 1;
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(at, ec);
        if (fs::is_symlink(st)) {
            error = "the output folder " + at.string() + " is a link";
            return false;
        }
        if (fs::exists(st) && !fs::is_directory(st)) {
            error = "the output folder " + at.string() + " is not a folder";
            return false;
        }
        if (!fs::exists(st)) {
            if (!fs::create_directory(at, ec) && ec) {
                error = "cannot create the folder " + at.string() + ": " + ec.message();
                return false;
            }
            made.push_back(at);
        }
    }
    return true;
}

} // namespace

bool PackScreens(const fs::path& outputFolder, GrpPackProblems* problems)
{
    // Without the layouts' folder there is nothing to pack: said, not taken for success.
    if (const std::string why = platform::DescribeInputFolder(ResolveFileIndexPath("screen")); !why.empty()) {
        GrpReportPackProblem(problems, "the folder " + ResolveFileIndexPath("screen").string() + " cannot be packed: " +
                                           why + "; nothing to pack");
        return false;
    }
    std::vector<GrpPackRecord> listing;
    GrpPackProblems listed;
    ListFilesForPacking(listing, "screen\\*.*", true, &listed);
    int failed = listed.refused;
    std::istringstream lines(listed.lines);
    for (std::string l; std::getline(lines, l);)
        GrpReportPackProblem(problems, l);
    auto fail = [&](const std::string& why) {
        GrpReportPackProblem(problems, why);
        ++failed;
    };
    // A packed tree that lacks a picture would ship a game that misses it: nothing is written
    // when a listed file is refused, and what was written goes again when a later one fails.
    std::vector<fs::path> madeFolders, madeFiles;
    for (auto& r : listing) {
        if (listed.refused > 0)
            break;
        std::printf("%s\n", r.name.c_str());
        std::fflush(stdout);

        const std::string inner = SafeDataName(r.name.size() > 7 ? r.name.substr(7) : std::string());
        if (inner.empty()) {
            fail("file " + r.name + " has a name that leaves its folder");
            continue;
        }
        std::string dest = "SCREEN_PACKED\\" + inner;
        size_t slash = dest.rfind('\\');
        std::string folder = dest.substr(0, slash + 1);
        std::string file = dest.substr(slash + 1);
        bool png = r.name.find(".PNG") != std::string::npos;
        if (size_t cut = file.find(".PNG"); cut != std::string::npos)
            file.resize(cut);
        std::string error;
        // The output is one place: once it refuses a file it refuses all, and is named once.
        if (!MakeFolderBelow(outputFolder, folder, error, madeFolders)) {
            fail("file " + r.name + " not packed: " + error);
            break;
        }

        if (!png) {
            const fs::path to = Native(outputFolder, dest);
            if (!CopyReplacing(r.diskPath, to)) {
                fail("file " + r.name + " can not be copied to " + to.string() + ": " + platform::LastWriteError(errno));
                break;
            }
            madeFiles.push_back(to);
            continue;
        }
        std::unique_ptr<ImageLib::Image> image(ImageLib::GetImage(r.diskPath.string(), true));
        if (!image || !image->bits) {
            fail("file " + r.name + " can not be read as an image");
            continue;
        }
        size_t pixels = size_t(image->width) * size_t(image->height);
        bool opaque = true;
        for (size_t i = 0; i < pixels && opaque; ++i)
            opaque = (image->bits[i] >> 24) == 0xFF;
        const std::string base = Native(outputFolder, folder + file).string();
        if (!ImageLib::WriteJPEGImage(base + ".JPG", image.get(), opaque ? 90 : 96)) {
            fail(ImageLib::LastError());
            break;
        }
        madeFiles.push_back(base + ".JPG");
        if (opaque)
            continue;
        for (size_t i = 0; i < pixels; ++i)
            image->bits[i] = 0xFF000000u | (image->bits[i] >> 24) * 0x010101u;
        if (!ImageLib::WritePNGImage(base + "_.PNG", image.get())) {
            fail(ImageLib::LastError());
            break;
        }
        madeFiles.push_back(base + "_.PNG");
    }
    if (failed == 0)
        return true;
    // A failed run leaves nothing it made: its files, then its folders, deepest first.
    std::error_code ec;
    for (const fs::path& f : madeFiles)
        fs::remove(f, ec);
    for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it)
        fs::remove(*it, ec); // only when empty: a folder that holds what is not ours stays
    return false;
}
