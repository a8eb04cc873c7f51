// Framework settings in the per-user registry, and the value operations other parts use.
// During demo playback the registry is not touched: outcomes recorded in the demo stream
// are replayed instead.
#include "app/AppBase.h"
#include "base/ByteOrder.h"
#include "base/Utils.h"
#include "platform/Registry.h"

#include <algorithm>
#include <vector>

namespace Fw {

namespace {

// Event kinds in the demo stream. They are written in 5 bits, so a kind must stay below 32, and
// changing one breaks recorded demos.
constexpr int kDemoRegistryRead = 11;
constexpr int kDemoRegistryWrite = 12;

// "SOFTWARE\<key>" plus the sub-key part of a value name; the rest is the value's name.
void SplitValueName(const std::string& registryKey, const std::string& name, std::string& keyPath,
                    std::string& valueName)
{
    keyPath = "SOFTWARE\\" + RemoveTrailingSlash(registryKey);
    // The last backslash divides the name: "A\B\Volume" adds "\A\B" to the key path and leaves
    // "Volume" as the value. A name without one lies directly in the application's key.
    const size_t cut = name.rfind('\\');
    if (cut == std::string::npos) {
        valueName = name;
        return;
    }
    keyPath += "\\" + name.substr(0, cut);
    valueName = name.substr(cut + 1);
}

} // namespace

// Recording: the sync prefix, a command header and the kind; the caller adds the payload.
static void BeginRegistryEvent(AppBase& app, int kind)
{
    app.WriteDemoSync();
    app.demoBuffer.WriteBits(0, 1);
    app.demoBuffer.WriteBits(uint32_t(kind), 5);
}

// Playback: the event's header may have been read ahead by the player.
static void TakeRegistryEvent(AppBase& app)
{
    // A cleared flag means the player has already read this header; reading again would eat into
    // the payload. Setting the flag afterwards says that the next header is still unread, so the
    // caller must consume the whole payload. The kind is not compared here, which makes playback
    // depend on the same registry calls in the same order.
    if (app.demoHeaderPending)
        app.ReadDemoEventHeader();
    app.demoHeaderPending = true;
}

// Returns whether the value was stored; during playback it returns the recorded outcome instead.
bool AppBase::WriteRegistryValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t length)
{
    if (registryKey.empty())
        return false;
    if (playingDemo) {
        // Once the window has closed the run, the stream is left alone and the write counts as
        // done.
        if (closedByWindow)
            return true;
        TakeRegistryEvent(*this);
        return demoBuffer.ReadBits(1) != 0;
    }
    std::string keyPath, valueName;
    SplitValueName(registryKey, name, keyPath, valueName);
    platform::HKEY key = nullptr;
    // The existing key is tried first and created only when it cannot be opened. If both fail, key
    // stays null and the write is reported as failed.
    if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, keyPath, 0, platform::KEY_WRITE, &key) !=
        platform::ERROR_SUCCESS) {
        key = nullptr;
        if (platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, keyPath, "Key", platform::REG_OPTION_NON_VOLATILE,
                                     platform::KEY_ALL_ACCESS, &key, nullptr) != platform::ERROR_SUCCESS)
            key = nullptr;
    }
    bool written = false;
    if (key) {
        // A value that could not be stored is a failure, not a success.
        written = platform::RegSetValueEx(key, valueName, type, data, length) == platform::ERROR_SUCCESS;
        platform::RegCloseKey(key);
    }
    // Recorded after the attempt, since the outcome is the payload. Failures are recorded too,
    // because playback takes one event per call.
    if (recordingDemo) {
        BeginRegistryEvent(*this, kDemoRegistryWrite);
        demoBuffer.WriteBits(written ? 1 : 0, 1);
    }
    return written;
}

// On entry *length is the size of the caller's buffer, on success the size of the value. A failed
// read leaves *type and *length as they were, though data may have been written to.
bool AppBase::ReadRegistryValue(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* length)
{
    if (registryKey.empty())
        return false;
    const uint32_t capacity = length ? *length : 0;
    if (playingDemo) {
        if (closedByWindow)
            return false;
        TakeRegistryEvent(*this);
        // A failed read was recorded as a single 0 bit, with no type, length or bytes after it.
        if (!demoBuffer.ReadBits(1))
            return false;
        const uint32_t recordedType = demoBuffer.ReadInt32();
        const uint32_t recordedLength = demoBuffer.ReadInt32();
        // The recorded bytes are consumed in any case to keep the stream in step, but never
        // more than the stream holds, and none is written past the caller's buffer.
        const uint32_t available = uint32_t(demoBuffer.BitsLeft() / 8);
        const uint32_t toRead = std::min(recordedLength, available);
        if (recordedLength > capacity || !data) {
            for (uint32_t i = 0; i < toRead; ++i)
                demoBuffer.ReadByte();
            return false;
        }
        demoBuffer.ReadBytes(data, int(toRead));
        if (type)
            *type = recordedType;
        if (length)
            *length = recordedLength;
        return true;
    }
    std::string keyPath, valueName;
    SplitValueName(registryKey, name, keyPath, valueName);
    platform::HKEY key = nullptr;
    if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, keyPath, 0, platform::KEY_READ, &key) !=
        platform::ERROR_SUCCESS) {
        // A missing key and a missing value leave the same event, so playback fails at the same
        // point without knowing which it was.
        if (recordingDemo) {
            BeginRegistryEvent(*this, kDemoRegistryRead);
            demoBuffer.WriteBits(0, 1);
        }
        return false;
    }
    uint32_t storedType = platform::REG_NONE;
    uint32_t storedLength = capacity;
    const bool ok = platform::RegQueryValueEx(key, valueName, &storedType, data, &storedLength) ==
                    platform::ERROR_SUCCESS;
    // Closed before the result is looked at, so both ways out release the key.
    platform::RegCloseKey(key);
    if (!ok) {
        if (recordingDemo) {
            BeginRegistryEvent(*this, kDemoRegistryRead);
            demoBuffer.WriteBits(0, 1);
        }
        return false;
    }
    if (type)
        *type = storedType;
    if (length)
        *length = storedLength;
    // The order of flag, type, length and bytes must match the playback branch above.
    if (recordingDemo) {
        BeginRegistryEvent(*this, kDemoRegistryRead);
        demoBuffer.WriteBits(1, 1);
        demoBuffer.WriteInt32(storedType);
        demoBuffer.WriteInt32(storedLength);
        if (data)
            demoBuffer.WriteBytes(data, int(storedLength));
    }
    return true;
}

// Accepts only a REG_DWORD, and any number but zero is true. On failure *value is untouched, so
// the caller's default stands.
bool AppBase::ReadRegistryBool(const std::string& name, bool* value)
{
    uint8_t buf[4] = {};
    uint32_t type = 0;
    uint32_t length = sizeof buf;
    if (!ReadRegistryValue(name, &type, buf, &length) || type != platform::REG_DWORD)
        return false;
    const uint32_t number = LoadLE32(buf);
    if (value)
        *value = number != 0;
    return true;
}

void AppBase::DeleteRegistryValue(const std::string& name)
{
    if (registryKey.empty())
        return;
    std::string keyPath, valueName;
    SplitValueName(registryKey, name, keyPath, valueName);
    platform::HKEY key = nullptr;
    // The key is opened but never created: without the key there is no value to delete.
    if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, keyPath, 0, platform::KEY_WRITE, &key) ==
        platform::ERROR_SUCCESS) {
        platform::RegDeleteValue(key, valueName);
        platform::RegCloseKey(key);
    }
}

namespace {

// On failure out keeps its value. The cast keeps the bit pattern, so a negative number such as a
// window position comes back as it was written.
bool ReadDword(AppBase& app, const char* name, int& out)
{
    uint8_t buf[4] = {};
    uint32_t type = 0;
    uint32_t length = sizeof buf;
    if (!app.ReadRegistryValue(name, &type, buf, &length) || type != platform::REG_DWORD)
        return false;
    out = int(LoadLE32(buf));
    return true;
}

void WriteDword(AppBase& app, const char* name, int value)
{
    const uint32_t v = uint32_t(value);
    // Lowest byte first, as LoadLE32 reads it: 300 is stored as 2C 01 00 00.
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    app.WriteRegistryValue(name, platform::REG_DWORD, bytes, 4);
}

} // namespace

void AppBase::LoadRegistrySettings()
{
    saveSettingsAtShutdown = true;
    // The key must be settled before the first read, since each value's path is built from it.
    // With an empty key every read and write returns false at once.
    registryKey = GetLocalizedText("RegistryKey", registryKey);
    if (registryKey.empty())
        return;
    int v = 0;
    // Volumes are stored as whole percents, so 85 becomes 0.85. Here and below, a value that
    // cannot be read leaves the current setting alone.
    if (ReadDword(*this, "MusicVolume", v))
        musicVolume = v * 0.01;
    if (ReadDword(*this, "SfxVolume", v))
        sfxVolume = v * 0.01;
    if (ReadDword(*this, "Muted", v))
        muteCount = v;
    if (ReadDword(*this, "PreferredX", v))
        preferredX = v;
    if (ReadDword(*this, "PreferredY", v))
        preferredY = v;
    bool vsync = false;
    if (ReadRegistryBool("WaitForVSync", &vsync))
        waitForVSync = vsync;
    // Read before the mark is set below; the other way round, every run would find its own 1 and
    // take the previous one for unfinished.
    if (ReadDword(*this, "InProgress", v))
        previousRunEnded = v == 0;
    if (!screenSaverMode)
        WriteDword(*this, "InProgress", 1);
}

// A normal exit can come here twice, from Shutdown and again at the end of Start. The values are
// simply written over.
void AppBase::SaveRegistrySettings()
{
    WriteDword(*this, "MusicVolume", int(musicVolume * 100));
    WriteDword(*this, "SfxVolume", int(sfxVolume * 100));
    // Mutes counted in autoMuteCount are not kept: counts of 2 and 1 store 1, while 1 and 1 store
    // 0.
    WriteDword(*this, "Muted", muteCount - autoMuteCount > 0 ? 1 : 0);
    WriteDword(*this, "PreferredX", preferredX);
    WriteDword(*this, "PreferredY", preferredY);
    // Takes back the mark set by LoadRegistrySettings. A run that ends without reaching this
    // leaves the 1 for the next start to find.
    WriteDword(*this, "InProgress", 0);
    WriteDword(*this, "WaitForVSync", waitForVSync ? 1 : 0);
}

} // namespace Fw
