#pragma once
// What a container reader makes of a sound file: where its samples lie and the header the game
// wrote for libsndfile, the only bytes of the file's own structure the library ever reads.
#include <cstdint>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "sound/engine/SndConvert.h"

namespace snd {

bool IsId(const uint8_t* p, const char* id);

// Big-endian integers into the headers written for AIFF and CAF.
inline void PutBE(std::vector<uint8_t>& v, uint64_t x, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        v.push_back(uint8_t(x >> (8 * i)));
}

// Rates beyond these are damaged headers, not sounds: converting them would decode without
// bound.
constexpr uint32_t kMinRate = 1000, kMaxRate = 384000;

// Speakers as the mix-down places them.
enum Speaker { kLeft, kRight, kCentre, kLfe, kLeftSurround, kRightSurround, kBackCentre, kUnknown };
// The speaker of bit k of a WAVE channel mask (a CAF channel bitmap has the same bits).
Speaker MaskSpeaker(int bit);

struct SndLayout {
    virtual ~SndLayout() = default;
    std::string kind;  // "WAV", "Wave64", "AIFF", "AIFF-C", "CAF": names the header in a reason
    std::string fault; // why libsndfile is not shown it ("" when it is)
    std::vector<uint8_t> head; // what libsndfile reads in front of the samples
    uint64_t dataAt = 0, dataBytes = 0; // where the samples lie in the file
    std::string sizeSaid; // what the header gave the data when it was not their size ("" when it was)
    std::string endsAt;   // where samples of a size left open end ("": the file's end)
    // The samples are a later chunk's, found by walking on from a data chunk whose size was left
    // open (its bytes read as samples by a reader that does not walk on).
    bool openBefore = false;
    std::string note; // said of a playable file besides its size: a later format chunk that disagrees, ... ("" when none)
    // What libsndfile could not open the header as, in the game's words.
    std::string refused;
    // Where the header places each channel, one a channel; empty: the usual order. Read by the
    // game, never by libsndfile: a layout naming other channels than the file's is no map.
    std::vector<Speaker> speakers;
};

// Adds a sentence to the note said of a playable file.
void AddNote(SndLayout& l, const std::string& sentence);
// The speakers of a channel mask (WAVE's, a CAF's bitmap) for `channels` channels, or a note
// naming why the usual order is kept (a mask of other channels, a speaker the mix does not
// place). `what` names the mask in the note.
void SpeakersOfMask(SndLayout& l, uint32_t mask, unsigned channels, const char* what);

// A CoreAudio channel layout (a CAF's chan chunk, an AIFF's CHAN: the same big-endian body)
// placing the file's `channels`: a layout tag, a channel bitmap or a description of each
// channel, taken only where it names exactly the file's channels; else the usual order, said.
void ReadChannelLayout(SndLayout& l, const std::vector<uint8_t>& chan, unsigned channels);
// Why a rate or channel count beyond what the game converts cannot be played, "" when fine.
std::string OutOfRange(uint32_t rate, int channels);
// Counts one parse of a sound's container (SndContainerReads).
void CountContainerRead();
// A rate of an AIFF's COMM chunk or a CAF's desc chunk that cannot be played, named as the file
// holds it (libsndfile makes 0 into 1 Hz and a NaN into some other number). "" when fine.
std::string RateHeldFault(double rate);
// A chunk or kind id as the file holds it, in a line: trailing spaces left out ("fmt "), any
// byte that is no printable character written \xNN, so no line break or escape sequence
// reaches a terminal.
std::string IdName(const uint8_t* id, size_t n = 4);
// "its MARK chunk runs past the file's end (...)": a chunk whose size leaves the file, the id
// as the file holds it.
std::string PastEnd(const uint8_t* id, uint64_t said, uint64_t left);
// A size as a line gives it: one of 2^63 or more is a negative number its writer put there.
std::string SizeText(uint64_t bytes);
// Why samples a header promised cannot be played where the file holds less than their first
// whole unit (`unitName`, `unit` bytes): `held` bytes of them, `promised` stated (0: none, or
// their size left open), `sizeSaid` what the header gave them. "" where they can, or where
// nothing was promised and nothing is held: a sound of no length.
std::string CutShort(uint64_t held, uint64_t promised, const std::string& sizeSaid, uint64_t unit, const char* unitName);
// The sentence said of a playable sound whose header left the data's size open.
std::string SizeNote(const SndLayout& l, uint64_t frames);
// The bytes of samples of a size left open in a container that pads a chunk of odd size with a
// zero byte (RIFF, IFF), `n` of them at `at` in units of `unit` bytes (a frame, or a block of a
// block coding): one fewer where the last is that zero and the rest an odd count of units, as
// a writer that could not say the size put its pad byte after them.
uint64_t WithoutPadByte(SndBytes& bytes, uint64_t at, uint64_t n, uint64_t unit);

} // namespace snd
