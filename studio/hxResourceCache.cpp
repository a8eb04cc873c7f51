/*
 * Loads pictures, hit masks, video clips and fonts on first request and keeps them for later ones.
 * An image request first applies settled folder changes, then looks up the lower-cased name, and
 * only then loads and stores a new entry. m_images owns the entries and m_lookup is a hash index
 * onto them, so Store and ReleaseImage change both, keep m_bytes in step and take a new
 * generation, which voids the entry pointers held in hxKeptImage. m_key is a scratch buffer shared
 * by Find and Store: it must hold the lower-cased name when Store is called. Loading does not
 * trim; memory is given back by TrimCache and ReleaseImage.
 */
#include "studio/hxResourceCache.h"

#include "app/AppBase.h"
#include "studio/hxGameClock.h"
#include "base/Utils.h"
#include "files/FileIndex.h"
#include "files/HitMask.h"
#include "files/ImageLib.h"
#include "platform/StringCase.h"
#include "graphics/DDImage.h"
#include "graphics/ImageFont.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "studio/hxXml.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

hxResourceCache* gResourceCache = nullptr;

namespace {

constexpr uint64_t kBytes01 = 0x0101010101010101ull;
constexpr uint64_t kBytes80 = 0x8080808080808080ull;

// Letters A to Z only, as the C library's tolower in the "C" locale; eight bytes at a time,
// since names are lowered on every draw.
inline uint64_t LowerWord(uint64_t w)
{
    // With the high bits cleared, no byte can carry into its neighbour: the largest sum below is
    // 0x7F + 0x3F = 0xBE.
    const uint64_t low7 = w & ~kBytes80;
    // The high bit of a byte comes on from 'A' upwards: 0x41 + 0x3F = 0x80. In the next line it
    // comes on only past 'Z': 0x5A + 0x25 = 0x7F, but 0x5B + 0x25 = 0x80.
    const uint64_t atLeastA = low7 + (0x80 - 'A') * kBytes01;
    const uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * kBytes01;
    // Bytes that had their high bit set from the start are taken out by ~w, so characters outside
    // ASCII pass unchanged.
    const uint64_t upper = atLeastA & ~pastZ & ~w & kBytes80;
    // 0x80 shifted by 2 is 0x20, the distance between the cases: 0x41 becomes 0x61.
    return w | (upper >> 2);
}

inline uint64_t HashStep(uint64_t h, uint64_t word)
{
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
}

inline uint64_t HashEnd(uint64_t h, uint64_t tail)
{
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

// Keys are paths of some 20 to 60 characters.
uint64_t HashKey(std::string_view key)
{
    // The seed, the word size and the zero-filled tail must match LowerInto exactly. Entries are
    // stored with this hash and looked up with the other, and a difference would make them
    // impossible to find.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
    size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, key.data() + i, 8);
        h = HashStep(h, word);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, key.data() + i, key.size() - i);
    return HashEnd(h, tail);
}

// out = text lower-cased; returns HashKey(out).
uint64_t LowerInto(std::string_view text, std::string& out)
{
    out.resize(text.size());
    char* dest = out.data();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        word = LowerWord(word);
        std::memcpy(dest + i, &word, 8);
        h = HashStep(h, word);
    }
    // The unused bytes of the tail are zero and LowerWord leaves zeros alone, so the tail hashes
    // as HashKey would read it from the finished text.
    uint64_t tail = 0;
    std::memcpy(&tail, text.data() + i, text.size() - i);
    tail = LowerWord(tail);
    std::memcpy(dest + i, &tail, text.size() - i);
    return HashEnd(h, tail);
}

std::string Lower(std::string_view text)
{
    std::string out;
    LowerInto(text, out);
    return out;
}

double DefaultTime()
{
    return GetClockTime();
}

// Generations are drawn from one counter so that no two caches ever share one.
uint64_t gLastGeneration = 0;

} // namespace

// Open addressing over a power-of-two table. Keys point at the ordered table's own key
// strings, which stay put while their entries live; an erased slot keeps its place (no
// entry) until the next rehash so that probe runs stay whole.
class hxResourceCache::KeyIndex {
public:
    // Walks from the slot of the hash to the first slot never used. Insert keeps at least half the
    // table unused, so the walk ends.
    hxCacheEntry* Find(std::string_view key, uint64_t hash) const
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (!slot.key)
                return nullptr;
            // The entry is tested before the key is read: the key of an erased slot may point at a
            // string that is gone.
            if (slot.hash == hash && slot.entry && *slot.key == key)
                return slot.entry;
        }
    }
    void Insert(const std::string* key, uint64_t hash, hxCacheEntry* entry)
    {
        // Erased slots count as used, so the table is also rebuilt when it fills up with them. An
        // empty table has size 0 and gets its first 16 slots here; those 16 hold 8 keys and the
        // ninth causes a rebuild.
        if ((m_used + 1) * 2 > m_slots.size())
            Rehash();
        const size_t mask = m_slots.size() - 1;
        size_t i = size_t(hash) & mask;
        // Steps over erased slots instead of reusing them and does not look for an equal key, so
        // the caller has to erase an old one first.
        while (m_slots[i].key)
            i = (i + 1) & mask;
        m_slots[i] = Slot{hash, key, entry};
        ++m_used;
    }
    void Erase(std::string_view key, uint64_t hash)
    {
        if (m_slots.empty())
            return;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(hash) & mask; m_slots[i].key; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.hash == hash && slot.entry && *slot.key == key) {
                slot.entry = nullptr;
                return;
            }
        }
    }

private:
    struct Slot {
        uint64_t hash = 0;
        const std::string* key = nullptr; // null: never used
        hxCacheEntry* entry = nullptr;    // null with a key: erased
    };
    void Rehash()
    {
        std::vector<Slot> live;
        for (const Slot& slot : m_slots)
            if (slot.key && slot.entry)
                live.push_back(slot);
        size_t size = 16;
        // Leaves at most a quarter of the slots filled: 8 live entries move to 32 slots. After
        // many erasures the table may also shrink.
        while (size < live.size() * 4)
            size *= 2;
        m_slots.assign(size, Slot{});
        m_used = 0;
        for (const Slot& slot : live) {
            size_t i = size_t(slot.hash) & (size - 1);
            while (m_slots[i].key)
                i = (i + 1) & (size - 1);
            m_slots[i] = slot;
            ++m_used;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0; // slots with a key, erased ones included
};

// ---- entries ---------------------------------------------------------------------------

hxCacheEntry::hxCacheEntry() = default;

hxCacheEntry::~hxCacheEntry()
{
    image.reset();
    hitMask.reset();
    video.reset();
}

void hxCacheEntry::Touch(float time, int state)
{
    lastUseTime = time;
    lastUseState = state;
}

// ---- the cache -------------------------------------------------------------------------

hxResourceCache::hxResourceCache(Fw::AppBase* app, const std::filesystem::path& watchFolder)
    : m_app(app), m_lookup(std::make_unique<KeyIndex>()), m_timeSource(&DefaultTime)
{
    NewGeneration();
    if (!watchFolder.empty())
        m_watch.Start(watchFolder);
    else
        m_watch.SetLastChangeTick(platform::GetTickCount());
}

// The global pointer is cleared only if it names this cache, so destroying another one leaves it
// standing.
hxResourceCache::~hxResourceCache()
{
    m_watch.Stop();
    if (gResourceCache == this)
        gResourceCache = nullptr;
}

std::string hxResourceCache::KeyOf(std::string_view name)
{
    return Lower(name);
}

std::filesystem::path hxResourceCache::DefaultWatchFolder()
{
    return platform::ProgramFolder();
}

void hxResourceCache::NewGeneration()
{
    // The counter is raised before use, so no cache has generation 0, which hxKeptImage uses for
    // "nothing kept".
    m_generation = ++gLastGeneration;
}

void hxResourceCache::SetTimeSource(TimeSource source)
{
    m_timeSource = source ? source : &DefaultTime;
}

void hxResourceCache::TouchEntry(hxCacheEntry& entry)
{
    entry.Touch(float(m_timeSource()), m_gameState);
}

// Tries the name as given, then with .png and .jpg added, so "a" finds a picture that was stored
// as "a.png". Only the cache is searched, not the disk.
hxCacheEntry* hxResourceCache::Find(const std::string& name)
{
    const uint64_t hash = LowerInto(name, m_key);
    if (hxCacheEntry* entry = m_lookup->Find(m_key, hash))
        return entry;
    const size_t length = m_key.size();
    for (const char* extension : {".png", ".jpg"}) {
        m_key.append(extension);
        hxCacheEntry* entry = m_lookup->Find(m_key, HashKey(m_key));
        // Back to the bare name, so that .jpg is not added after .png and m_key is left as the
        // lower-cased name.
        m_key.resize(length);
        if (entry)
            return entry;
    }
    return nullptr;
}

// Files the entry under m_key, replacing any entry of the same name.
void hxResourceCache::Store(std::unique_ptr<hxCacheEntry> entry)
{
    hxCacheEntry* raw = entry.get();
    const uint64_t hash = HashKey(m_key);
    // The old slot points at an entry that insert_or_assign is about to destroy, so it goes first.
    // Its bytes are taken off the total for the same reason.
    m_lookup->Erase(m_key, hash);
    if (auto old = m_images.find(m_key); old != m_images.end())
        m_bytes -= old->second->countedBytes;
    raw->countedBytes = 0;
    Recount(*raw);
    // A new entry may replace an old one or be what a name finds before its fallbacks.
    NewGeneration();
    auto it = m_images.insert_or_assign(m_key, std::move(entry)).first;
    // Uses the table's own key string, not m_key, which changes with the next request.
    m_lookup->Insert(&it->first, hash, raw);
}

const hxCacheEntry* hxResourceCache::FindEntry(const std::string& name) const
{
    auto it = m_images.find(Lower(name));
    return it == m_images.end() ? nullptr : it->second.get();
}

// Answers null for an empty name or a failed load. A failure is not stored as an entry, so a still
// picture is tried again at the next request. The image belongs to its entry and lasts until that
// is released, replaced or reloaded.
Fw::DDImage* hxResourceCache::GetImage(const std::string& name, int frame, const hxChromaKeyParams* params)
{
    if (name.empty())
        return nullptr;
    ApplyFolderChanges();
    if (hxCacheEntry* found = Find(name))
        return Use(*found, frame, params);

    auto entry = std::make_unique<hxCacheEntry>();
    if (EndsWith(".ogg", Lower(name))) {
        OpenVideoImage(*entry, name, frame, params);
    } else if (m_app) {
        Fw::DDImage* image = nullptr;
        void* mask = nullptr;
        m_app->LoadImageWithHitMask(name, &image, &mask);
        entry->image.reset(image);
        entry->hitMask.reset(static_cast<HitMask*>(mask));
        if (!image) {
            // Only the latest failure of a still picture is remembered; LoadFailure compares the
            // key before it gives out the reason.
            m_failedKey = Lower(name);
            m_failedReason = ImageLib::LastError();
        }
    }
    // A clip that could not be opened ends here as well, and its half-filled entry is dropped.
    if (!entry->image)
        return nullptr;
    TouchEntry(*entry);
    Fw::DDImage* image = entry->image.get();
    LowerInto(name, m_key); // loading may have made requests of its own
    Store(std::move(entry));
    return image;
}

std::string hxResourceCache::LoadFailure(const std::string& name) const
{
    const std::string key = Lower(name);
    if (auto refused = m_refusedVideos.find(key); refused != m_refusedVideos.end())
        return refused->second;
    return !m_failedKey.empty() && key == m_failedKey ? m_failedReason : std::string();
}

// The quick route for callers that draw the same picture again and again: while the generation
// stands, the kept entry is used with no hashing or lookup. The generation is compared first,
// because the entry pointer may be followed only if no entry was added or released since.
Fw::DDImage* hxResourceCache::GetImage(const std::string& name, int frame, const hxChromaKeyParams* params,
                                       hxKeptImage& kept)
{
    if (kept.generation == m_generation && kept.entry && kept.name == name) {
        ApplyFolderChanges();
        // A folder change reloads images in place: the entry stays and keeps its generation.
        Fw::DDImage* image = Use(*kept.entry, frame, params);
        kept.image = image;
        return image;
    }
    Fw::DDImage* image = GetImage(name, frame, params);
    // Looks the entry up again because loading returns just the picture. If nothing was found the
    // generation becomes 0, and the next call takes the full route.
    const hxCacheEntry* found = image ? Find(name) : nullptr;
    kept.entry = const_cast<hxCacheEntry*>(found);
    kept.generation = found ? m_generation : 0;
    kept.image = image;
    if (found)
        kept.name = name;
    return image;
}

Fw::DDImage* hxResourceCache::Use(hxCacheEntry& entry, int frame, const hxChromaKeyParams* params)
{
    TouchEntry(entry);
    // Frame -1 means the picture as it stands, without decoding.
    if (entry.video && frame != -1)
        BringToFrame(entry, frame, params, false);
    return entry.image.get();
}

// A miss loads picture and mask together and stores both, so a later GetImage finds the picture
// ready. An entry already in the cache answers with whatever mask it has, which may be null.
HitMask* hxResourceCache::GetHitMask(const std::string& name)
{
    if (name.empty())
        return nullptr;
    ApplyFolderChanges();
    if (hxCacheEntry* found = Find(name)) {
        TouchEntry(*found);
        return found->hitMask.get();
    }
    if (!m_app)
        return nullptr;
    auto entry = std::make_unique<hxCacheEntry>();
    Fw::DDImage* image = nullptr;
    void* mask = nullptr;
    m_app->LoadImageWithHitMask(name, &image, &mask);
    entry->image.reset(image);
    entry->hitMask.reset(static_cast<HitMask*>(mask));
    if (!entry->image)
        return nullptr;
    TouchEntry(*entry);
    HitMask* result = entry->hitMask.get();
    LowerInto(name, m_key);
    Store(std::move(entry));
    return result;
}

// Decodes a frame into the entry's picture, unless it already shows that frame with the same
// chroma key. always skips that test, for the first frame of a clip just opened.
void hxResourceCache::BringToFrame(hxCacheEntry& entry, int frame, const hxChromaKeyParams* params, bool always)
{
    // A reload after a folder change may have left the entry without a picture.
    if (!entry.image || !entry.video)
        return;
    const int count = entry.video->GetFrameCount();
    // Past the end the last frame stays: frame 45 of 30 becomes 29. A count of -1 switches the
    // limit off.
    if (count != -1 && frame >= count)
        frame = count - 1;
    if (!always) {
        bool needed = frame != entry.currentFrame;
        // The key matters as much as the frame: the picture is decoded again if the key was added,
        // removed or changed since the last conversion.
        if (entry.convertedWithParams)
            needed = needed || !params || !hxSameChromaKey(*params, entry.params);
        else
            needed = needed || params != nullptr;
        if (!needed)
            return;
    }
    // Stays -1 if the decoder reports no frame. currentFrame then matches no real frame, so the
    // next request decodes again.
    int out = -1;
    const int result = entry.video->DecodeFrame(frame, entry.image.get(), params, &out);
    if (result == 1) {
        entry.currentFrame = frame;
    } else if (result == 0) {
        entry.currentFrame = out;
        ++m_videoStepCount;
    } else {
        entry.currentFrame = out;
        if (out == -1)
            ++m_videoStepCount;
    }
    if (params)
        entry.params = *params;
    entry.convertedWithParams = params != nullptr;
}

// Fills the entry with a controller, a picture and a full hit mask. On failure the entry keeps no
// picture, which the caller takes as the sign to drop it.
void hxResourceCache::OpenVideoImage(hxCacheEntry& entry, const std::string& name, int frame,
                                     const hxChromaKeyParams* params)
{
    // A refused clip answers no picture at every draw without being read again.
    if (m_refusedVideos.count(Lower(name)))
        return;
    const int n = FindFileIndexEntry(name);
    const FileIndexEntry* indexed = n < 0 ? nullptr : GetFileIndexEntry(n);
    // A name that is not in the index is not marked as refused, so it is looked up again at the
    // next request.
    if (!indexed)
        return;
    std::unique_ptr<std::istream> stream;
    bool inMemory = false;
    if (auto memory = GetFileIndexMemoryCopy(n)) {
        // The smaller of the indexed size and the real buffer is taken, and a negative size counts
        // as 0, so the copy cannot run past the buffer.
        const size_t size = std::min(size_t(std::max(indexed->size, 0)), memory->size());
        stream = std::make_unique<std::istringstream>(
            std::string(reinterpret_cast<const char*>(memory->data()), size), std::ios::in | std::ios::binary);
        inMemory = true;
    } else {
        // A loose file opens where the index found it; a member of an archive that was
        // not preloaded is looked for loose under the program folder.
        const std::filesystem::path path =
            indexed->archive == 0 ? std::filesystem::path(indexed->diskPath) : ResolveFileIndexPath(name);
        stream = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
    }
    // Remembers the reason under the lower-cased name, where LoadFailure finds it, and keeps later
    // draws from opening the clip and warning again. ApplyFolderChanges lifts the refusal once the
    // file changes.
    auto refuse = [&](const char* reason) {
        m_refusedVideos[Lower(name)] = reason;
        Fw::WarnOut("Clip \"%s\" shows no picture: %s\n", name.c_str(), reason);
    };
    try {
        entry.video = std::make_unique<hxVideoController>(stream.release(), inMemory);
    } catch (const char* text) {
        refuse(text);
        return;
    } catch (const std::exception& e) {
        refuse(e.what());
        return;
    }
    entry.video->SetName(name);
    hxVideoDecoder* decoder = entry.video->GetDecoder();
    const int width = decoder->GetFrameWidth();
    const int height = decoder->GetFrameHeight();

    auto image = std::make_unique<Fw::DDImage>(m_app ? m_app->display : nullptr);
    image->filePath = name;
    image->SetAlphaFlags(params != nullptr, false);
    // The picture starts out white at the full frame size. With frame -1 nothing is decoded here
    // and it stays white until a frame is asked for.
    std::vector<uint32_t> white(size_t(width) * size_t(height), 0xFFFFFFFFu);
    image->SetPixels(white.data(), width, height, true);
    entry.image = std::move(image);

    entry.currentFrame = -1;
    if (frame != -1)
        BringToFrame(entry, frame, params, true);
    // The whole rectangle of a clip counts as hit, whatever the frames show.
    entry.hitMask.reset(CreateFilledHitMask(entry.image->width, entry.image->height, new HitMask));
}

Fw::ImageFont* hxResourceCache::GetFont(const std::string& name)
{
    auto it = m_fonts.find(name);
    if (it != m_fonts.end())
        return it->second.get();
    auto font = std::make_unique<Fw::ImageFont>(name, m_app);
    // Taken before the move, which leaves font empty.
    Fw::ImageFont* result = font.get();
    m_fonts.emplace(name, std::move(font));
    return result;
}

void hxResourceCache::DropBuiltFontLayers()
{
    for (auto& [name, font] : m_fonts)
        font->DropBuiltLayers();
}

// Works out the size of an entry and adds only the difference from its last count to m_bytes, so
// it can be called again after any change. A picture counts 8 bytes per pixel, so 1024 x 768 comes
// to 6 MB, and a mask one bit per pixel.
void hxResourceCache::Recount(hxCacheEntry& entry)
{
    // 64-bit: a 32-bit sum would wrap negative past 2 GB and stop the trimming.
    int64_t bytes = 0;
    if (entry.image)
        bytes += int64_t(entry.image->width) * int64_t(entry.image->height) * 8;
    if (entry.hitMask)
        bytes += int64_t(entry.hitMask->width) * int64_t(entry.hitMask->height) / 8;
    if (entry.video)
        bytes += std::max(entry.video->GetStreamSize(), 0);
    m_bytes += bytes - entry.countedBytes;
    entry.countedBytes = bytes;
}

int hxResourceCache::GetUsageMegabytes() const
{
    // Whole megabytes, rounded down, so the cache may exceed its budget by just under one before
    // TrimCache acts.
    return int(std::min<int64_t>(m_bytes / 1048576, INT32_MAX));
}

// Releases the entry unused for longest, one at a time, until the budget is met. Entries last used
// in the current game state are passed over, so the cache stays above its budget if only those are
// left.
void hxResourceCache::TrimCache()
{
    while (GetUsageMegabytes() > m_budget) {
        const std::string* candidate = nullptr;
        float best = 1e10f;
        for (const auto& [key, entry] : m_images) {
            if (entry->lastUseState == m_gameState)
                continue;
            if (entry->lastUseTime < best) {
                best = entry->lastUseTime;
                candidate = &key;
            }
        }
        if (!candidate)
            return;
        ReleaseImage(*candidate);
    }
}

void hxResourceCache::ReleaseImage(const std::string& name)
{
    // The key may be one of the table's own strings: drop the index entry first.
    const std::string key = Lower(name);
    m_lookup->Erase(key, HashKey(key));
    if (auto it = m_images.find(key); it != m_images.end()) {
        m_bytes -= it->second->countedBytes;
        m_images.erase(it);
        // Only a real removal voids the kept pointers; releasing an unknown name changes nothing.
        NewGeneration();
    }
}

// Looks only for the exact name, lower-cased: it does not load, try extensions or mark the entry
// as used.
hxVideoController* hxResourceCache::GetVideoController(const std::string& name)
{
    auto it = m_images.find(Lower(name));
    return it == m_images.end() ? nullptr : it->second->video.get();
}

// Waits until the folder has been quiet for kQuietMilliseconds, so that a file still being written
// is not read half done. Until then the changes stay queued for a later request.
void hxResourceCache::ApplyFolderChanges()
{
    // Nothing queued: the tick an empty batch would note is overtaken by the stamp of the
    // next change anyway, which the watch writes before it queues the name.
    if (!m_watch.HasChangedPaths())
        return;
    const uint32_t now = platform::GetTickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 32.
    if (now - m_watch.LastChangeTick() < kQuietMilliseconds)
        return;
    m_watch.SetLastChangeTick(now);
    const std::set<std::string> changed = m_watch.TakeChangedPaths();
    if (changed.empty())
        return;
    // A refused clip that changed is tried again, as the file it now is.
    for (auto it = m_refusedVideos.begin(); it != m_refusedVideos.end();) {
        // The changed paths are compared in upper case, while the cache keys are lower case.
        const std::string path = StringToUpper(it->first);
        if (!changed.count(path)) {
            ++it;
            continue;
        }
        if (IsFileIndexBuilt())
            GrpRegisterLooseFile(path);
        it = m_refusedVideos.erase(it);
    }
    for (auto& [key, entry] : m_images)
        RefreshEntry(*entry, key, changed);
}

// Reloads the picture if a changed path begins with the key and goes on after it, so the key
// "images/a" answers to "IMAGES/A.PNG". The entry object itself stays, but pointers to its old
// picture do not survive.
void hxResourceCache::RefreshEntry(hxCacheEntry& entry, const std::string& key, const std::set<std::string>& changed)
{
    const std::string upper = StringToUpper(key);
    bool refresh = false;
    for (const std::string& path : changed) {
        if (path.size() > upper.size() && path.compare(0, upper.size(), upper) == 0) {
            refresh = true;
            // The index keeps the size and the open descriptor of the old file; tell it
            // about the new one before reading.
            if (IsFileIndexBuilt())
                GrpRegisterLooseFile(path);
        }
    }
    if (!refresh)
        return;
    entry.image.reset();
    if (m_app)
        entry.image.reset(m_app->CreateImageFromFile(key, true));
    // The new picture may have another size, or be missing if the load failed, so the total is
    // corrected either way.
    Recount(entry);
}
