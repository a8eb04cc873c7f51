// Writing a save document: printed whole into a temporary file beside the save, flushed to
// disk and renamed over it, so that a crash never costs a save.
#include "game/SaveGame.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "studio/hxXml.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

std::function<void()> gSaveWriteProbe;

namespace {

thread_local std::string gSaveRefusal; // why the last write was refused before any file was touched

} // namespace

bool WriteSaveDocument(const TiXmlDocument& doc, const std::string& name)
{
    gSaveRefusal.clear();
    // The player's own link to the player's own file (a dotfile manager's) is written where it
    // points; every other link is refused by the writer.
    const std::string path = name.empty() ? name : platform::FollowOwnLink(name).string();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // A string that is no UTF-8 (a name in the program's 8-bit code page) would be read back
    // as UTF-8: a last lead byte takes the closing quote with it and the save is refused.
    const std::string bytes = platform::MendUtf8(PrintXmlDocument(doc), platform::GetAnsiCodePage());
    if (bytes.empty()) {
        errno = EINVAL;
        return false;
    }
    if (bytes.size() > static_cast<size_t>(kMaxSaveFileBytes)) {
        gSaveRefusal = "the save would be " + std::to_string(bytes.size()) + " bytes, more than the " +
                       std::to_string(kMaxSaveFileBytes) + " bytes the game reads";
        errno = EFBIG;
        return false;
    }
    platform::RemoveStaleTempFiles(path);
    std::string temp;
    std::FILE* f = platform::CreateTempBeside(path, temp, 0644);
    if (!f)
        return false;
    const size_t half = bytes.size() / 2;
    bool ok = std::fwrite(bytes.data(), 1, half, f) == half && std::fflush(f) == 0;
    if (ok && gSaveWriteProbe)
        gSaveWriteProbe();
    ok = ok && std::fwrite(bytes.data() + half, 1, bytes.size() - half, f) == bytes.size() - half;
    ok = ok && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    int error = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    if (ok)
        error = errno;
    std::remove(temp.c_str());
    errno = error;
    return false;
}

std::string SaveWriteError(int error)
{
    return gSaveRefusal.empty() ? platform::LastWriteError(error) : gSaveRefusal;
}

bool SaveWriteRefused()
{
    return !gSaveRefusal.empty();
}
