#include <algorithm>
#include <cstring>
#include <string>

#include "sound/engine/SndLayout.h"

namespace snd {

namespace {

// The speaker a CAF channel label places (kUnknown for one the mix does not).
Speaker LabelSpeaker(uint32_t label)
{
    switch (label) {
    case 1: case 7: case 35: case 38: // left, left centre, left wide, left total
        return kLeft;
    case 2: case 8: case 36: case 39:
        return kRight;
    case 3: case 12: case 14: case 42: // centre, top centre, top front centre, mono
        return kCentre;
    case 4: case 37:
        return kLfe;
    case 5: case 10: case 13: case 16: case 33: // surround, side, top front, top back, rear
        return kLeftSurround;
    case 6: case 11: case 15: case 18: case 34:
        return kRightSurround;
    case 9: case 17: case 44: // centre surround, top back centre, centre surround direct
        return kBackCentre;
    default:
        return kUnknown;
    }
}

// The layout tags whose channels the mix places, each channel a letter: L R C, F the LFE,
// l r the surrounds, a b left and right of centre, w W wide, x y rear surrounds, S the centre
// surround, T U left and right total.
struct LayoutTag {
    uint32_t index; // the tag's upper 16 bits; the lower give its channels
    const char* channels;
};
const LayoutTag kLayoutTags[] = {
    {100, "C"},       {101, "LR"},       {102, "LR"},       {103, "TU"},       {106, "LR"},
    {108, "LRlr"},    {109, "LRlrC"},    {110, "LRlrCS"},   {111, "LRlrCSwW"}, {113, "LRC"},
    {114, "CLR"},     {115, "LRCS"},     {116, "CLRS"},     {117, "LRClr"},    {118, "LRlrC"},
    {119, "LCRlr"},   {120, "CLRlr"},    {121, "LRCFlr"},   {122, "LRlrCF"},   {123, "LCRlrF"},
    {124, "CLRlrF"},  {125, "LRCFlrS"},  {126, "LRCFlrab"}, {127, "CabLRlrF"}, {128, "LRCFlrxy"},
    {129, "LRlrCFab"}, {130, "LRCFlrTU"}, {131, "LRS"},     {132, "LRlr"},     {133, "LRF"},
    {134, "LRFS"},    {135, "LRFlr"},    {136, "LRCF"},     {137, "LRCFS"},    {138, "LRlrF"},
    {139, "LRlrCS"},  {140, "LRlrCxy"},  {141, "CLRlrS"},   {142, "CLRlrSF"},  {143, "CLRlrxy"},
    {144, "CLRlrxyS"}, {148, "LRlrCab"}, {149, "CF"},       {150, "LCR"},      {151, "LCRS"},
    {152, "LCRF"},    {153, "LRSF"},     {154, "LCRSF"},    {155, "LCRlrS"},   {156, "LCRlrxy"},
    {157, "LCRlrFS"},
};

Speaker LetterSpeaker(char c)
{
    switch (c) {
    case 'L': case 'a': case 'w': case 'T':
        return kLeft;
    case 'R': case 'b': case 'W': case 'U':
        return kRight;
    case 'C':
        return kCentre;
    case 'F':
        return kLfe;
    case 'l': case 'x':
        return kLeftSurround;
    case 'r': case 'y':
        return kRightSurround;
    case 'S':
        return kBackCentre;
    default:
        return kUnknown;
    }
}

} // namespace

// The same reader for a CAF's chan and an AIFF's CHAN: its lines name neither.
void ReadChannelLayout(SndLayout& l, const std::vector<uint8_t>& chan, unsigned channels)
{
    const char* const usual = ": they are mixed down in the usual order";
    const auto plural = [](uint64_t n) { return std::to_string(n) + (n == 1 ? " channel" : " channels"); };
    if (chan.size() < 12) {
        AddNote(l, "its channel layout chunk is cut short" + std::string(usual));
        return;
    }
    const uint32_t tag = LoadBE32(chan.data()), index = tag >> 16, count = tag & 0xFFFF;
    if (tag == 0) {
        // Each channel described in turn: a label, flags and coordinates, 20 bytes.
        const uint64_t n = LoadBE32(chan.data() + 8);
        if (12 + 20 * n > chan.size()) {
            AddNote(l, "its channel layout chunk describes " + plural(n) + " in " + std::to_string(chan.size()) + " bytes" + usual);
            return;
        }
        if (n != channels) {
            AddNote(l, "its channel layout describes " + plural(n) + ", not its " + std::to_string(channels) + usual);
            return;
        }
        std::vector<Speaker> s;
        for (uint64_t i = 0; i < n; ++i)
            s.push_back(LabelSpeaker(LoadBE32(chan.data() + 12 + 20 * i)));
        if (std::find(s.begin(), s.end(), kUnknown) != s.end()) {
            AddNote(l, "its channel layout describes a speaker the game does not place" + std::string(usual));
            return;
        }
        l.speakers = std::move(s);
        return;
    }
    if (tag == 0x10000) {
        SpeakersOfMask(l, LoadBE32(chan.data() + 4), channels, "channel layout");
        return;
    }
    // Channels in no layout (discrete, unknown) keep the usual order.
    if (index == 147 || index == 0xFFFF)
        return;
    if (count != channels) {
        AddNote(l, "its channel layout names " + plural(count) + ", not its " + std::to_string(channels) + usual);
        return;
    }
    for (const LayoutTag& t : kLayoutTags)
        if (t.index == index && std::strlen(t.channels) == count) {
            for (const char* c = t.channels; *c; ++c)
                l.speakers.push_back(LetterSpeaker(*c));
            return;
        }
    AddNote(l, "its channel layout (tag " + std::to_string(index) + ") is not one the game places" + std::string(usual));
}


} // namespace snd
