/*
 * Turns sound file bytes into PCM and keeps the results in memory. SndLoadSample drives the main
 * path: it gets the file through SndReadDataFile, has SndDecodeForDevice probe and convert it into
 * a WAV image at the output's rate, and stores that in gCache under the name asked for. A second
 * path reads Ogg Vorbis from a memory block through callbacks that share one OggMemStream, and
 * DecodeOggToWav uses it to fill a caller's buffer. The cache is a single global map that takes no
 * lock here, and SndSampleCacheCreate has to run before SndLoadSample can store anything.
 */
#include "sound/engine/SndDecode.h"

#include "base/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "files/FileIndex.h"
#include "files/GrpFile.h"
#include "platform/Log.h"
#include "platform/dsound/DirectSound.h"
#include "sound/engine/SndConvert.h"
#include "sound/SoundEngine.h"

namespace {

// A decoded image larger than this is refused: a damaged header must not make the engine
// allocate gigabytes.
constexpr uint32_t kMaxDecodedBytes = 0x10000000;

// A std::map, so an address handed out by SndSampleCacheFind stays valid while other entries come
// and go, until its own entry is dropped or the cache is deleted.
std::map<std::string, SndSample>* gCache = nullptr;

} // namespace

// These readers use fixed offsets and check nothing, so they fit only a header whose fmt chunk
// comes first and is 16 bytes long, with the data size at 40.
uint16_t SndHeaderFormatTag(const SndWavHeader& h) { return LoadLE16(h.data() + 20); }
uint16_t SndHeaderChannels(const SndWavHeader& h) { return LoadLE16(h.data() + 22); }
uint32_t SndHeaderSampleRate(const SndWavHeader& h) { return LoadLE32(h.data() + 24); }
uint32_t SndHeaderByteRate(const SndWavHeader& h) { return LoadLE32(h.data() + 28); }
uint16_t SndHeaderBlockAlign(const SndWavHeader& h) { return LoadLE16(h.data() + 32); }
uint16_t SndHeaderBits(const SndWavHeader& h) { return LoadLE16(h.data() + 34); }
uint32_t SndHeaderDataSize(const SndWavHeader& h) { return LoadLE32(h.data() + 40); }

std::string SndUnsupportedFormat(uint16_t formatTag, uint16_t bits)
{
    // 0xFFFE is WAV's extensible tag; the sub-format that would tell the sample kind is not passed
    // in, so the bits alone decide.
    const bool pcmTag = formatTag == 1 || formatTag == 0xFFFE;
    if (pcmTag && (bits == 8 || bits == 16))
        return {};
    if (formatTag == 3)
        return std::to_string(bits) + "-bit float samples";
    if (!pcmTag)
        return "format " + std::to_string(formatTag);
    return std::to_string(bits) + "-bit samples";
}

bool SndRefusedFormat(const std::string& name, uint16_t formatTag, uint16_t bits)
{
    const std::string why = SndUnsupportedFormat(formatTag, bits);
    if (why.empty())
        return false;
    SndRefused("Sound " + name + ": " + why + " cannot be played (8- or 16-bit PCM only)");
    return true;
}

// ---- Ogg over memory ----------------------------------------------------------------------

size_t OggMemRead(void* dst, size_t elementSize, size_t count, void* stream)
{
    auto* s = static_cast<OggMemStream*>(stream);
    if (!s || !dst)
        return 0;
    const size_t n = elementSize * count;
    // A position at or past the end leaves 0 bytes; the test keeps the unsigned subtraction from
    // wrapping.
    const size_t avail = s->position < s->size ? s->size - s->position : 0;
    const size_t copied = std::min(n, avail);
    if (copied)
        std::memcpy(dst, s->data + s->position, copied);
    s->position += copied;
    // Bytes are returned, which is also the count of elements because vorbisfile reads with an
    // element size of 1. A 0 tells it that the data has ended.
    return copied;
}

int OggMemSeek(void* stream, ogg_int64_t offset, int whence)
{
    auto* s = static_cast<OggMemStream*>(stream);
    if (!s)
        return -1;
    int64_t pos = int64_t(s->position);
    switch (whence) {
    case SEEK_SET:
        pos = offset;
        break;
    case SEEK_CUR:
        pos += offset;
        break;
    case SEEK_END:
        pos = int64_t(s->size);
        break;
    default:
        break;
    }
    // Held within 0 and size: in a block of 1000 bytes, a SEEK_CUR of 200 from position 900 lands
    // on 1000, and the next read delivers nothing.
    s->position = size_t(std::clamp<int64_t>(pos, 0, int64_t(s->size)));
    return 0;
}

long OggMemTell(void* stream)
{
    auto* s = static_cast<OggMemStream*>(stream);
    return s ? long(s->position) : 0;
}

OggMemStream* OpenOggFromMemory(const uint8_t* data, size_t size, int* error)
{
    if (error)
        *error = 0;
    if (!data) {
        if (error)
            *error = OV_EFAULT;
        return nullptr;
    }
    // The callbacks get this struct as their data source, so it must stay at one address while vf
    // is open, and the caller's bytes must outlive it.
    auto* s = new OggMemStream;
    s->data = data;
    s->size = size;
    s->position = 0;
    ov_callbacks cb{};
    cb.read_func = OggMemRead;
    cb.seek_func = OggMemSeek;
    // The bytes belong to the caller, so ov_clear has nothing to close and frees only the
    // decoder's own state.
    cb.close_func = nullptr;
    cb.tell_func = OggMemTell;
    if (const int r = ov_open_callbacks(s, &s->vf, nullptr, 0, cb); r < 0) {
        if (error)
            *error = r;
        delete s;
        return nullptr;
    }
    return s;
}

void CloseOggStream(OggMemStream* stream)
{
    if (!stream)
        return;
    ov_clear(&stream->vf);
    delete stream;
}

size_t OggReadPcm(size_t n, uint8_t* dst, OggMemStream* stream)
{
    if (!stream || !dst)
        return 0;
    size_t total = 0;
    while (n > 0) {
        int section = 0;
        // ov_read takes an int length and often delivers less than asked, so the loop asks for at
        // most 1 MiB at a time until n is used up.
        const int want = int(std::min<size_t>(n, 1 << 20));
        const long got = ov_read(&stream->vf, reinterpret_cast<char*>(dst), want, 0, 2, 1, &section);
        // Zero is the end of the stream and a negative value an error; what was decoded before
        // either is still returned.
        if (got <= 0)
            break;
        dst += got;
        n -= size_t(got);
        total += size_t(got);
    }
    return total;
}

void DecodeOggToWav(size_t outSize, uint8_t* out, const uint8_t* in, size_t inSize)
{
    if (!out || outSize == 0)
        return;
    // Limited by both sizes: an input of 20 bytes gives 20 header bytes, and the rest of the
    // output header stays zero.
    const size_t head = std::min({outSize, inSize, kSndWavHeaderBytes});
    std::memset(out, 0, outSize);
    if (in)
        std::memcpy(out, in, head);
    // From here on outSize is above 44, so the subtractions below cannot wrap.
    if (outSize <= kSndWavHeaderBytes)
        return;
    SndWavHeader h{};
    std::memcpy(h.data(), out, head);
    // Whatever the stream does not deliver stays silent.
    std::memset(out + kSndWavHeaderBytes, SndHeaderBits(h) == 8 ? 0x80 : 0, outSize - kSndWavHeaderBytes);
    if (!in || inSize <= kSndWavHeaderBytes)
        return;
    OggMemStream* s = OpenOggFromMemory(in + kSndWavHeaderBytes, inSize - kSndWavHeaderBytes);
    size_t done = 0;
    // OggReadPcm can stop short at a gap in the stream and go on after it when asked again; a call
    // that delivers nothing ends the loop.
    while (s && done < outSize - kSndWavHeaderBytes) {
        const size_t got = OggReadPcm(outSize - kSndWavHeaderBytes - done, out + kSndWavHeaderBytes + done, s);
        if (got == 0)
            break;
        done += got;
    }
    CloseOggStream(s);
}

// ---- sample cache -------------------------------------------------------------------------

void SndSampleCacheCreate()
{
    delete gCache;
    gCache = new std::map<std::string, SndSample>;
}

void SndSampleCacheDelete()
{
    delete gCache;
    gCache = nullptr;
}

bool SndSampleCacheExists()
{
    return gCache != nullptr;
}

int64_t SndSampleCacheBytes()
{
    int64_t sum = 0;
    // Adds the size fields, not the vectors' lengths, so entries put in by
    // SndSampleCacheInsertForTest count although they hold no data.
    if (gCache)
        for (const auto& [k, s] : *gCache)
            sum += s.size;
    return sum;
}

size_t SndSampleCacheCount()
{
    return gCache ? gCache->size() : 0;
}

SndSample* SndSampleCacheFind(const std::string& name)
{
    if (!gCache)
        return nullptr;
    auto it = gCache->find(name);
    if (it == gCache->end())
        return nullptr;
    it->second.lastUse = SndGameTime();
    return &it->second;
}

void SndSampleCacheInsertForTest(const std::string& name, int32_t size, float lastUse)
{
    if (!gCache)
        SndSampleCacheCreate();
    SndSample s;
    s.name = name;
    s.size = size;
    s.lastUse = lastUse;
    (*gCache)[name] = std::move(s);
}

std::vector<uint8_t> SndDecodeForDevice(const std::string& name, const std::vector<uint8_t>& file, uint32_t frequency)
{
    const SndSoundInfo info = SndProbeSound(file.data(), file.size());
    // A playable sound may still carry a note: it is reported and decoding goes on.
    if (!info.Playable() || info.sampleRate == 0 || !info.note.empty())
        SndReportUnplayable(name, info);
    if (!info.Playable() || info.sampleRate == 0)
        return {};
    // A frequency other than the file's plays its frames in 1/frequency s each: converting
    // them to the proportionately shifted rate keeps the device's step one to one.
    const uint32_t outRate = platform::dsound::kOutputRate;
    // Asking for half the file's own rate doubles dstRate, so twice as many frames play at outRate
    // and the sound lasts twice as long. The 64-bit product keeps the multiplication from
    // overflowing.
    const uint64_t dstRate = frequency ? uint64_t(outRate) * info.sampleRate / frequency : outRate;
    const int channels = info.mostChannels >= 2 ? 2 : 1;
    SndConvert c(file.data(), file.size(), info, uint32_t(std::min<uint64_t>(dstRate, 0xFFFFFFFF)), channels, 16);
    if (!c.Ready()) {
        SndRefused("Sound " + name + ": its samples cannot be converted to the output's format");
        return {};
    }
    const uint32_t frameBytes = uint32_t(channels) * 2;
    const uint64_t bytes = c.Frames() * frameBytes;
    // Tested before the allocation; the limit also keeps the byte count within the header's 32-bit
    // field.
    if (bytes == 0 || bytes > kMaxDecodedBytes) {
        SndRefused("Sound " + name + ": " + (bytes ? "too long to be held decoded" : "holds no samples"));
        return {};
    }
    std::vector<uint8_t> out(kSndWavHeaderBytes + size_t(bytes));
    // The header names outRate, not dstRate: the difference between them is what shifts the pitch.
    const auto header = platform::dsound::PcmWavHeader(uint16_t(channels), outRate, uint32_t(bytes));
    std::memcpy(out.data(), header.data(), header.size());
    uint8_t* h = out.data();
    constexpr int kStep = 8192;
    // Converted in blocks: 20000 frames go as 8192, 8192 and 3616.
    for (uint64_t f = 0; f < c.Frames(); f += kStep)
        SndConvertFrames(c, int64_t(f), int(std::min<uint64_t>(kStep, c.Frames() - f)),
                         h + kSndWavHeaderBytes + f * frameBytes);
    SndReportPlayFaults(c, name);
    return out;
}

SndFileRead SndReadDataFile(const std::string& name, std::vector<uint8_t>& bytes)
{
    if (GrpReadWholeFile(name, bytes))
        return SndFileRead::Read;
    // Opened only to learn whether the file is there, which separates Missing from Unreadable.
    GrpFile* there = GrpOpenStripped(name);
    if (!there)
        return SndFileRead::Missing;
    GrpClose(there);
    // The index holds the size the file had when it was read: a loose file saved over since
    // (shorter) no longer reads whole at that size. The index is told of it as it is now.
    const FileIndexEntry* e = GetFileIndexEntry(FindFileIndexEntry(name));
    if (e && e->archive == 0 && GrpRegisterLooseFile(name) >= 0 && GrpReadWholeFile(name, bytes)) {
        platform::LogWarning("Sound " + name + ": changed since it was read: it is read again\n");
        return SndFileRead::Read;
    }
    SndRefused("Sound " + name + ": " + kChangedSinceRead);
    return SndFileRead::Unreadable;
}

namespace {

// SndReadSampleFile's reading, Unreadable (said) where either file is there but not read.
SndFileRead ReadSampleFile(const std::string& name, std::vector<uint8_t>& file)
{
    std::string path = name.substr(0, 511);
    for (char& c : path)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('\\');
    // A dot counts as an extension only after the last backslash, so a dot in a folder's name does
    // not cut the path short.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.resize(dot);
    const SndFileRead wav = SndReadDataFile(path + ".wav", file);
    if (wav == SndFileRead::Read)
        return wav;
    const SndFileRead ogg = SndReadDataFile(path + ".ogg", file);
    return wav == SndFileRead::Unreadable ? wav : ogg;
}

} // namespace

bool SndReadSampleFile(const std::string& name, std::vector<uint8_t>& file)
{
    return ReadSampleFile(name, file) == SndFileRead::Read;
}

void SndLoadSample(const std::string& name)
{
    if (!gCache)
        return;
    if (auto it = gCache->find(name); it != gCache->end()) {
        it->second.lastUse = SndGameTime();
        return;
    }
    // Room is made before the new sample is read and its size is not counted, so the cache can
    // exceed the budget by that sample: with 60 MiB held, a 10 MiB sample brings it to 70, and the
    // next miss drops the oldest.
    while (SndSampleCacheBytes() > kSndSampleCacheBudget && !gCache->empty()) {
        auto victim = gCache->begin();
        for (auto it = gCache->begin(); it != gCache->end(); ++it)
            if (it->second.lastUse < victim->second.lastUse)
                victim = it;
        gCache->erase(victim);
    }

    // One whose file is there but cannot be read is held empty, as one that cannot be decoded:
    // each voice assignment asks for it again, and its refusal is said once.
    std::vector<uint8_t> file, data;
    const SndFileRead read = ReadSampleFile(name, file);
    // Nothing is stored for a missing file, so a later call looks for it again.
    if (read == SndFileRead::Missing)
        return;
    if (read == SndFileRead::Read)
        data = SndDecodeForDevice(name, file, 0);
    SndSample s;
    s.name = name;
    s.size = int32_t(data.size());
    s.data = std::move(data);
    s.lastUse = SndGameTime();
    gCache->emplace(name, std::move(s));
}
