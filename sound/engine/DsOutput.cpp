/*
 * Turns the sound engine's voices into DirectSound buffers and keeps each SndVoice in step with
 * its buffer. DsCreateDevice must succeed first, because buffer creation returns null while the
 * shared DsDevice holds no device. A static voice is filled once from a whole decoded sample; a
 * stream voice gets an empty ring that is fed through repeated rounds of lock, write or fill, and
 * unlock. Voices remember the 3D settings last sent to them, so small or repeated changes cost no
 * DirectSound call. Releasing a voice resets that memory along with the buffer.
 */
#include "sound/engine/DsOutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/engine/SndDecode.h"
#include "sound/engine/SndWavReader.h"

namespace ds = platform::dsound;

SndVoice SndVoices[kSndVoiceCount];
DsDeviceState DsDevice;

namespace {

float DistSq(const SndVec3& a, const SndVec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

std::shared_ptr<ds::Buffer> DsCreatePrimary(bool setFormat)
{
    if (!DsDevice.device)
        return nullptr;
    ds::BufferDesc desc;
    // DirectSound wants a primary buffer described with zero bytes and no format; the format can
    // only be set afterwards, through SetFormat.
    desc.flags = ds::DSBCAPS_PRIMARYBUFFER | ds::DSBCAPS_CTRL3D;
    desc.bufferBytes = 0;
    auto primary = DsDevice.device->CreateSoundBuffer(desc);
    if (!primary)
        return nullptr;
    if (setFormat) {
        // Two channels of 16 bits make a 4-byte frame, hence the block size of 4 and the rate
        // times 4 as bytes per second.
        ds::WaveFormat f{ds::WAVE_FORMAT_PCM, 2, ds::kOutputRate, ds::kOutputRate * 4, 4, 16};
        primary->SetFormat(f);
        ds::WaveFormat back;
        primary->GetFormat(&back);
    }
    // The looping primary keeps the mixer running even when no voice is playing.
    primary->Play(0, 0, ds::DSBPLAY_LOOPING);
    return primary;
}

namespace {

std::shared_ptr<ds::Buffer> DsCreateProbeBuffer()
{
    if (!DsDevice.device)
        return nullptr;
    ds::WaveFormat f{ds::WAVE_FORMAT_PCM, 1, ds::kOutputRate, ds::kOutputRate * 2, 2, 16};
    ds::BufferDesc desc;
    desc.flags = ds::DSBCAPS_STATIC | ds::DSBCAPS_CTRL3D;
    desc.bufferBytes = 64;
    desc.format = &f;
    return DsDevice.device->CreateSoundBuffer(desc);
}

} // namespace

bool DsCreateDevice(void* window, void* deviceGuid)
{
    if (deviceGuid == kDsNoDevice)
        return false;
    DsDevice.comInitialised = true;
    // The alternative implementation first, then the plain one.
    if (!DsDevice.device)
        DsDevice.device = ds::CreateDevice();
    if (!DsDevice.device)
        DsDevice.device = ds::CreateDevice();
    if (!DsDevice.device)
        return false;
    // DirectSound lets a program set the primary format only at priority level or above, so the
    // format is asked for here and left alone in the normal-level fallback below.
    if (DsDevice.device->SetCooperativeLevel(window, ds::DSSCL_PRIORITY) == platform::DS_OK)
        DsDevice.primary = DsCreatePrimary(true);
    if (!DsDevice.primary) {
        if (DsDevice.device->SetCooperativeLevel(window, ds::DSSCL_NORMAL) != platform::DS_OK)
            return false;
        DsDevice.primary = DsCreatePrimary(false);
        if (!DsDevice.primary)
            return false;
    }
    DsDevice.listener = DsDevice.device->GetListener();
    if (!DsDevice.probe)
        DsDevice.probe = DsCreateProbeBuffer();
    // The stand-in offers no property set, so EAX 2.0 is never reported.
    DsDevice.ready = true;
    return true;
}

void DsRelease(bool shutDownCom)
{
    // Everything made from the device goes before the device itself. Buffers held by voices are
    // not touched here; DsReleaseVoice drops those.
    DsDevice.probe.reset();
    DsDevice.listener.reset();
    DsDevice.primary.reset();
    DsDevice.device.reset();
    DsDevice.ready = false;
    if (shutDownCom && DsDevice.comInitialised)
        DsDevice.comInitialised = false;
}

// The flag bits are this function's own, not SndFlag values, so callers translate: 0x1 pan instead
// of 3D, 0x2 stereo, 0x4 streaming, 0x8 variable frequency. The channel count comes from 0x2 alone
// and must agree with blockAlign: 16-bit stereo passes 4 with 0x2 set.
std::shared_ptr<ds::Buffer> DsCreateBuffer(int blockAlign, int rate, int bytes, int bits, uint32_t flags)
{
    if (!DsDevice.device || blockAlign <= 0 || rate <= 0 || bytes <= 0)
        return nullptr;
    ds::WaveFormat f;
    f.formatTag = ds::WAVE_FORMAT_PCM;
    f.channels = (flags & 0x2) ? 2 : 1;
    f.samplesPerSec = uint32_t(rate);
    f.avgBytesPerSec = uint32_t(rate) * uint32_t(blockAlign);
    f.blockAlign = uint16_t(blockAlign);
    f.bitsPerSample = uint16_t(bits);
    ds::BufferDesc desc;
    desc.flags = ds::DSBCAPS_CTRLVOLUME;
    // DirectSound refuses a buffer with both pan and 3D control, so each voice gets exactly one of
    // them. That is why a 2D voice is placed by panning later.
    desc.flags |= (flags & 0x1) ? ds::DSBCAPS_CTRLPAN : ds::DSBCAPS_CTRL3D;
    if (!(flags & 0x4))
        desc.flags |= ds::DSBCAPS_STATIC;
    if (flags & 0x8)
        desc.flags |= ds::DSBCAPS_CTRLFREQUENCY;
    desc.bufferBytes = uint32_t(bytes);
    desc.format = &f;
    return DsDevice.device->CreateSoundBuffer(desc);
}

namespace {

// Makes the voice's buffer of an image SndDecodeForDevice made.
void FillStaticVoice(SndVoice& voice, const std::vector<uint8_t>& image, uint32_t channelFlags)
{
    // The image is the game's own, but read as any WAV: one reader of WAV headers.
    const snd::WavLayout h = snd::ReadWavLayout(*SndMemoryBytes(image.data(), image.size()));
    const uint64_t size = h.dataBytes;
    const int align = h.blockAlign;
    // Tag 1 is plain PCM. Any other image leaves the voice without a new buffer, which callers
    // detect by testing voice.buffer.
    if (!h.fault.empty() || align <= 0 || h.tag != 1)
        return;
    uint32_t flags = 0;
    if (channelFlags & SndFlagFrequency)
        flags |= 0x8;
    if (channelFlags & SndFlag2D)
        flags |= 0x1;
    if (h.channels > 1)
        flags |= 0x2;
    // Cuts a trailing partial frame: 1003 bytes of 4-byte frames become 1000.
    const int bytes = int(size - size % uint32_t(align));
    voice.buffer = DsCreateBuffer(align, int(h.rate), bytes, h.bits, flags);
    if (!voice.buffer)
        return;
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (voice.buffer->Lock(0, uint32_t(bytes), &p1, &n1, &p2, &n2, ds::DSBLOCK_FROMWRITECURSOR) != platform::DS_OK)
        return;
    // A lock can come back in two pieces; the second takes up the source where the first ended.
    const uint8_t* src = image.data() + h.dataAt;
    std::memcpy(p1, src, n1);
    if (p2 && n2)
        std::memcpy(p2, src + n1, n2);
    if (voice.buffer->Unlock(p1, n1, p2, n2) != platform::DS_OK)
        return;
    voice.buffer3d = voice.buffer->Get3D();
    voice.bufferBytes = bytes;
    voice.rate = int(h.rate);
    voice.frameBytes = align;
}

} // namespace

// Goes through the sample cache, so the voice is filled from the cached image. A sample that did
// not load, or is empty, leaves the voice as it was.
void DsLoadStaticVoice(SndVoice& voice, const std::string& sampleName, uint32_t channelFlags)
{
    SndLoadSample(sampleName);
    SndSample* s = SndSampleCacheFind(sampleName);
    if (!s || s->data.empty() || !SndSampleCacheFind(s->name))
        return;
    FillStaticVoice(voice, s->data, channelFlags);
}

void DsReloadStaticVoice(SndVoice& voice, const SndChannel& channel, uint32_t frequency)
{
    std::vector<uint8_t> file;
    if (!voice.buffer || !SndReadSampleFile(channel.name, file))
        return;
    // Decoding comes before the release, so a file that cannot be read or decoded leaves the old
    // buffer playing.
    const std::vector<uint8_t> image = SndDecodeForDevice(channel.name, file, frequency);
    if (image.empty())
        return;
    // The new buffer goes on from the same point of the sound.
    const bool playing = (voice.flags & kSndVoicePlaying) != 0;
    // The position is kept as a fraction because the new rate changes the byte count. Cursor 11000
    // of 44000 bytes gives 0.25; in a new buffer of 88200 bytes with 4-byte frames that is frame
    // 5512 of 22050, so byte 22048, always on a frame boundary.
    const double at = voice.bufferBytes > 0 ? double(DsGetPlayCursor(voice)) / voice.bufferBytes : 0.0;
    // DsReleaseVoice clears the channel id, so it is saved here and put back.
    const int32_t id = voice.channelId;
    DsReleaseVoice(voice);
    voice.channelId = id;
    FillStaticVoice(voice, image, channel.flags);
    if (!voice.buffer)
        return;
    DsSetPlayPosition(int(at * double(voice.bufferBytes / voice.frameBytes)) * voice.frameBytes, voice);
    if (playing)
        DsPlayVoice((channel.flags & SndFlagLoop) != 0, voice);
}

void DsCreateStreamVoice(uint32_t channelFlags, SndVoice& voice, int frameBytes, int rate)
{
    voice.writeCursor = 0;
    voice.rate = rate;
    voice.frameBytes = frameBytes;
    const int channels = (channelFlags & SndFlagStereoOut) ? 2 : 1;
    uint32_t flags = 0x4;
    if (channelFlags & SndFlagStereoOut)
        flags |= 0x2;
    if (channelFlags & SndFlag2D)
        flags |= 0x1;
    if (channelFlags & SndFlagFrequency)
        flags |= 0x8;
    // Bits per sample are worked out from the frame: 4 bytes over 2 channels is 2 bytes, so 16
    // bits.
    voice.buffer = DsCreateBuffer(frameBytes, rate, kSndStreamRingBytes, frameBytes / channels * 8, flags);
    if (!voice.buffer)
        return;
    voice.buffer3d = voice.buffer->Get3D();
    voice.bufferBytes = kSndStreamRingBytes;
}

void DsReleaseVoice(SndVoice& voice)
{
    if (voice.buffer)
        voice.buffer->Stop();
    const uint8_t tag = voice.groupTag;
    voice = SndVoice{};
    // The reservation belongs to the voice group, not to the buffer.
    voice.groupTag = tag;
    voice.volumeCache = -1;
}

void DsStopVoice(SndVoice& voice)
{
    if (!voice.buffer || !(voice.flags & kSndVoicePlaying))
        return;
    voice.buffer->Stop();
    // Play position and write cursor both return to 0, so a restarted stream is written from where
    // it will be heard.
    voice.buffer->SetCurrentPosition(0);
    voice.flags &= ~kSndVoicePlaying;
    voice.writeCursor = 0;
}

void DsPlayVoice(bool loop, SndVoice& voice)
{
    // The flag records that Play was called, not that sound is still coming out. Nothing here
    // clears it when a one-shot reaches its end, so replaying needs DsStopVoice first.
    if (!voice.buffer || (voice.flags & kSndVoicePlaying))
        return;
    const uint32_t flags = loop ? ds::DSBPLAY_LOOPING : 0;
    if (voice.buffer->Play(0, 0, flags) == platform::DSERR_BUFFERLOST)
        voice.buffer->Play(0, 0, flags);
    voice.flags |= kSndVoicePlaying;
}

void DsSetPlayPosition(int bytes, SndVoice& voice)
{
    if (!voice.buffer)
        return;
    // The inner max keeps the upper bound from falling below 0 when the buffer size is 0, since
    // std::clamp needs ordered bounds.
    bytes = std::clamp(bytes, 0, std::max(0, voice.bufferBytes - 1));
    voice.buffer->SetCurrentPosition(uint32_t(bytes));
}

int DsGetPlayCursor(SndVoice& voice)
{
    if (!voice.buffer)
        return 0;
    uint32_t play = 0, write = 0;
    voice.buffer->GetCurrentPosition(&play, &write);
    return int(play);
}

void DsSetVoicePosition(const SndChannel& channel, const SndVec3& position, SndVoice& voice)
{
    if (!voice.buffer)
        return;
    if (channel.flags & SndFlag2D) {
        const float dx = position.x - SndListener.position.x;
        const float dy = position.y - SndListener.position.y;
        const float dz = position.z - SndListener.position.z;
        // A source at the listener, or straight above or below, is centred; this also keeps the
        // division below away from a zero distance.
        if (std::fabs(dx) < 0.001f && std::fabs(dz) < 0.001f) {
            voice.buffer->SetPan(0);
        } else {
            const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Pan follows the share of the distance that lies along x: an offset of 3 in x and 4
            // in z has length 5, giving 0.6 and a pan of 5400. DirectSound's limit is 10000 either
            // way.
            voice.buffer->SetPan(int32_t(dx / dist * 9000.0f));
        }
        return;
    }
    if (!voice.buffer3d)
        return;
    // Compares with the last position sent, not the last one given, so slow drift still adds up:
    // steps of 0.4 along one axis are skipped at 0.4 and 0.8 and sent at 1.2. Deferred settings
    // take effect when the listener commits them.
    if (DistSq(position, voice.positionCache) > 1.0f) {
        voice.buffer3d->SetPosition(position.x, position.y, position.z, ds::DS3D_DEFERRED);
        voice.positionCache = position;
    }
}

void DsSetVoiceVelocity(const SndChannel& channel, SndVoice& voice)
{
    if (!voice.buffer3d)
        return;
    // The threshold is on the squared difference, so a change of about 0.32 in velocity is enough.
    if (DistSq(channel.velocity, voice.velocityCache) > 0.1f) {
        voice.buffer3d->SetVelocity(channel.velocity.x, channel.velocity.y, channel.velocity.z, ds::DS3D_DEFERRED);
        voice.velocityCache = channel.velocity;
    }
}

void DsDisableRolloff(SndVoice& voice)
{
    if (!voice.buffer3d)
        return;
    if (voice.minDistanceCache == 1e10f && voice.maxDistanceCache == 1e10f)
        return;
    // DirectSound does not attenuate a sound closer than its minimum distance, so a huge minimum
    // keeps full volume at any practical range.
    voice.buffer3d->SetMinDistance(1e10f, ds::DS3D_DEFERRED);
    voice.buffer3d->SetMaxDistance(1e10f, ds::DS3D_DEFERRED);
    voice.minDistanceCache = voice.maxDistanceCache = 1e10f;
}

void DsSetConeAngles(SndVoice& voice, int outsideDegrees, int insideDegrees)
{
    if (!voice.buffer3d)
        return;
    if (outsideDegrees == voice.coneOutsideCache && insideDegrees == voice.coneInsideCache)
        return;
    // DirectSound takes the inside angle first, the reverse of this function's parameters.
    voice.buffer3d->SetConeAngles(uint32_t(insideDegrees), uint32_t(outsideDegrees), ds::DS3D_IMMEDIATE);
    voice.coneOutsideCache = outsideDegrees;
    voice.coneInsideCache = insideDegrees;
}

void DsSetConeOrientation(SndVoice& voice, const SndVec3& direction)
{
    if (!voice.buffer3d)
        return;
    // For unit vectors this skips turns smaller than about half a degree.
    if (DistSq(direction, voice.coneOrientationCache) > 1e-4f) {
        voice.buffer3d->SetConeOrientation(direction.x, direction.y, direction.z, ds::DS3D_IMMEDIATE);
        voice.coneOrientationCache = direction;
    }
}

void DsSetListenerDefaults()
{
    if (!DsDevice.listener)
        return;
    // The distance factor is metres per world unit, so one unit counts as a centimetre.
    DsDevice.listener->SetDistanceFactor(0.01f, ds::DS3D_DEFERRED);
    DsDevice.listener->SetRolloffFactor(2.0f, ds::DS3D_DEFERRED);
    DsDevice.listener->SetDopplerFactor(30.0f, ds::DS3D_DEFERRED);
}

// Locks up to the given time of ring space from the write cursor and returns the seconds actually
// obtained, 0 when nothing was locked. Callers should go by the result: 0.05 s at 22050 Hz is 1102
// whole frames, slightly less than asked. A successful lock must be followed by DsUnlockStream.
double DsLockStream(SndVoice& voice, double seconds)
{
    if (!voice.buffer || voice.frameBytes <= 0 || voice.rate <= 0)
        return 0;
    int frames = int(double(voice.rate) * seconds);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const uint32_t bytes = uint32_t(std::floor(double(frames) + 0.5)) * uint32_t(voice.frameBytes);
        void *p1 = nullptr, *p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        if (voice.buffer->Lock(uint32_t(voice.writeCursor), bytes, &p1, &n1, &p2, &n2, 0) == platform::DS_OK) {
            voice.lockPos1 = static_cast<uint8_t*>(p1);
            voice.lockFree1 = int32_t(n1);
            voice.lockPos2 = static_cast<uint8_t*>(p2);
            voice.lockFree2 = int32_t(n2);
            // The positions above move as data is written, while Unlock needs the pointers and
            // sizes exactly as Lock gave them.
            voice.lockOrig1 = p1;
            voice.lockOrig2 = p2;
            voice.lockBytes1 = int32_t(n1);
            voice.lockBytes2 = int32_t(n2);
            return double(n1 + n2) / (double(voice.frameBytes) * double(voice.rate));
        }
        // A refused lock is tried again at 70 percent of the length: 1102 frames, then 771, then
        // 539.
        frames = int(double(frames) * 0.7);
    }
    return 0;
}

namespace {

// Spreads count bytes over the two locked pieces, calling put with the destination, the offset
// into the source and the length. With 100 bytes free in the first piece and 300 in the second,
// 250 bytes go as 100 from offset 0 and 150 from offset 100. A count larger than the free space
// writes nothing at all.
template <typename Put>
void WriteParts(SndVoice& voice, int count, Put put)
{
    if (count <= 0 || count > voice.lockFree1 + voice.lockFree2)
        return;
    const int first = std::min(count, voice.lockFree1);
    if (first > 0) {
        put(voice.lockPos1, 0, first);
        voice.lockPos1 += first;
        voice.lockFree1 -= first;
        // The first piece can end at the end of the ring, where the remainder brings the cursor
        // back to 0 for the second.
        voice.writeCursor = (voice.writeCursor + first) % kSndStreamRingBytes;
    }
    const int rest = std::min(count - first, voice.lockFree2);
    if (rest > 0) {
        put(voice.lockPos2, first, rest);
        voice.lockPos2 += rest;
        voice.lockFree2 -= rest;
        voice.writeCursor = (voice.writeCursor + rest) % kSndStreamRingBytes;
    }
}

} // namespace

void DsWriteStream(SndVoice& voice, const uint8_t* bytes, int count)
{
    if (!bytes)
        return;
    WriteParts(voice, count, [bytes](uint8_t* dst, int from, int n) { std::memcpy(dst, bytes + from, size_t(n)); });
}

// The value is a single byte repeated, so silence is 0 for 16-bit samples and 0x80 for 8-bit ones.
void DsFillStream(SndVoice& voice, uint8_t value, int count)
{
    WriteParts(voice, count, [value](uint8_t* dst, int, int n) { std::memset(dst, value, size_t(n)); });
}

void DsUnlockStream(SndVoice& voice)
{
    // A null lockOrig1 means no lock is open, so a second unlock does nothing.
    if (!voice.buffer || !voice.lockOrig1)
        return;
    // The whole locked range is handed back even if only part was written. The write cursor moved
    // only past the written bytes, so the next lock starts right after them.
    voice.buffer->Unlock(voice.lockOrig1, uint32_t(voice.lockBytes1), voice.lockOrig2, uint32_t(voice.lockBytes2));
    voice.lockOrig1 = voice.lockOrig2 = nullptr;
    voice.lockFree1 = voice.lockFree2 = 0;
}
