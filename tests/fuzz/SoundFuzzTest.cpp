// The sound fuzz target reaches the container readers whatever an input holds at byte 24
// (where a WAV states its rate, and an 8SVX, a CAF or an AIFF often holds 0), both through
// its entry, which libFuzzer calls, and through the replay driver the gcc build runs over the
// corpus; and its chunk mutator writes each container's chunks under their own names.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChunkMutator.h"
#include "ReplayDriver.h"
#include "sound/engine/SndConvert.h"

// Tests the sound fuzz target from three sides: its entry, its replay driver and its chunk
// mutator. The first two tests read the global counter SndContainerReads before and after a run,
// and a rise proves that a container reader was reached. The mutator test feeds corpus seeds to
// MutateChunks and parses each result with Walk, a small chunk reader kept apart from the
// engine's. Predicates in a table then search the parsed chunks for one particular malformed shape
// each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

const std::string kCorpus = GV_SOUND_FUZZ_CORPUS;

// Reads a whole corpus file. A file that cannot be opened gives an empty vector, so callers check
// the size before they use the bytes.
std::vector<uint8_t> Seed(const std::string& name)
{
    std::ifstream in(kCorpus + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Seeds of the corpus whose bytes 24-27, read as a WAV's rate, are 0.
const char* const kZeroAt24[] = {"tone.8svx", "tone.caf", "tone.aiff"};

void ExpectZeroAt24(const std::vector<uint8_t>& bytes)
{
    // The last byte read below is index 27, hence 28. A failed ASSERT returns from this helper
    // only, before the indexing.
    ASSERT_GE(bytes.size(), 28u);
    // The OR of the four bytes is 0 only when each of them is 0, so the byte order of the rate
    // does not matter.
    EXPECT_EQ(bytes[24] | bytes[25] | bytes[26] | bytes[27], 0) << "the seed no longer shows the case";
}

TEST(SoundFuzzTarget, EntryReachesTheContainerReaderWhateverTheBytesAt24)
{
    for (const char* name : kZeroAt24) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = Seed(name);
        ExpectZeroAt24(bytes);
        // The count runs on from seed to seed, so only the difference around one call says
        // anything.
        const uint64_t before = SndContainerReads();
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        EXPECT_GT(SndContainerReads(), before);
    }
}

TEST(SoundFuzzTarget, ReplayOfTheCorpusReachesTheContainerReaderWhateverTheBytesAt24)
{
    for (const char* name : kZeroAt24) {
        SCOPED_TRACE(name);
        ExpectZeroAt24(Seed(name));
        // ReplayCorpus takes argv as main does, with writable char pointers. The strings are named
        // locals because argv points into their storage, which must last through the call.
        std::string program = "fuzz_sound_wav", rounds = "-rounds=0", path = kCorpus + "/" + name;
        char* argv[] = {program.data(), rounds.data(), path.data(), nullptr};
        const uint64_t before = SndContainerReads();
        EXPECT_EQ(ReplayCorpus(3, argv), 0);
        EXPECT_GT(SndContainerReads(), before);
    }
}

// The chunks of a FORM, CAF, Wave64 or RIFF file as their sizes lay them out: name, size and
// body.
struct Walked {
    // Four bytes, or the 16 of a GUID in Wave64.
    std::vector<uint8_t> id;
    // The size as the file states it, unchecked; in Wave64 it counts the 24 header bytes too.
    uint64_t size = 0;
    std::vector<uint8_t> body; // as much of it as the file holds
};

// Reads n bytes as an unsigned number, lowest byte first into v. With big set the index runs from
// the end: 00 00 00 12 (hex) takes p[3] first and gives 18. n must not exceed 8, the width of v.
uint64_t Load(const uint8_t* p, size_t n, bool big)
{
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= uint64_t(p[big ? n - 1 - i : i]) << (8 * i);
    return v;
}

// Picks the header length, name and size widths, padding and byte order from the first four bytes,
// then steps from chunk to chunk. The comparison is case-sensitive, which is what tells Wave64's
// "riff" from "RIFF". Any other start, or a file shorter than its header, gives an empty list.
std::vector<Walked> Walk(const std::vector<uint8_t>& f)
{
    size_t at = 0, idBytes = 4, sizeBytes = 4, align = 2;
    bool big = true;
    if (f.size() >= 12 && std::memcmp(f.data(), "FORM", 4) == 0) {
        at = 12;
    } else if (f.size() >= 8 && std::memcmp(f.data(), "caff", 4) == 0) {
        at = 8, sizeBytes = 8, align = 1;
    } else if (f.size() >= 40 && std::memcmp(f.data(), "riff", 4) == 0) {
        at = 40, idBytes = 16, sizeBytes = 8, align = 8, big = false;
    } else if (f.size() >= 12 && std::memcmp(f.data(), "RIFF", 4) == 0) {
        at = 12, big = false;
    } else {
        return {};
    }
    std::vector<Walked> out;
    // A chunk is listed only if its whole header fits, so from below is at most f.size() and the
    // subtraction there cannot wrap.
    while (at + idBytes + sizeBytes <= f.size()) {
        Walked c;
        c.id.assign(f.begin() + long(at), f.begin() + long(at + idBytes));
        c.size = Load(f.data() + at + idBytes, sizeBytes, big);
        out.push_back(c);
        // Wave64 sizes include the 16 + 8 header bytes: a stated 40 means a body of 16. A size
        // under 24 counts as an empty body instead of wrapping to a huge one.
        const uint64_t body = idBytes == 16 ? (c.size < 24 ? 0 : c.size - 24) : c.size;
        const size_t from = at + idBytes + sizeBytes;
        out.back().body.assign(f.begin() + long(from), f.begin() + long(from + std::min<uint64_t>(body, f.size() - from)));
        // Stops after listing the oversized chunk, so predicates still see its stated size.
        // Without this, adding a size such as UINT64_MAX would wrap at and send the walk
        // backwards.
        if (body > f.size())
            break;
        at += idBytes + sizeBytes + size_t(body);
        // Rounds at up to the next multiple of align. With align 8, 82 gets (8 - 2) % 8 = 6 and
        // becomes 88; the outer remainder keeps 88 itself at 88.
        at += (align - at % align) % align;
    }
    return out;
}

// The byte mutator handed to MutateChunks. It changes nothing, so whatever the test finds was
// written by the chunk mutation itself.
size_t KeepBytes(uint8_t*, size_t size, size_t)
{
    return size;
}

TEST(SoundFuzzTarget, ChunkMutatorWritesEachContainersOwnChunks)
{
    const std::vector<uint8_t> listGuid = {'l', 'i', 's', 't', 0x2F, 0x91, 0xCF, 0x11,
                                           0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    const auto named = [](const Walked& c, const char* id) { return std::memcmp(c.id.data(), id, 4) == 0; };
    struct Case {
        const char* seed;
        const char* shows; // what some mutation must write
        // A plain function pointer, so the lambdas in the table capture nothing and the GUID has
        // to come in as an argument.
        bool (*found)(const std::vector<Walked>& chunks, const std::vector<uint8_t>& listGuid);
    };
    const Case cases[] = {
        {"tone.aiff", "a second COMM",
         [](const std::vector<Walked>& cs, const std::vector<uint8_t>&) {
             int comms = 0;
             for (const Walked& c : cs)
                 comms += std::memcmp(c.id.data(), "COMM", 4) == 0;
             return comms >= 2;
         }},
        {"tone.8svx", "a chunk whose size wraps round to its start with its header added (0xFFFFFFF8)",
         [](const std::vector<Walked>& cs, const std::vector<uint8_t>&) {
             // 0xFFFFFFF8 plus the 8 header bytes is 0x100000000, which is 0 in 32 bits.
             for (const Walked& c : cs)
                 if (c.size == 0xFFFFFFF8)
                     return true;
             return false;
         }},
        {"tone.caf", "a data chunk of size -1 (to the end of the file)",
         [](const std::vector<Walked>& cs, const std::vector<uint8_t>&) {
             for (const Walked& c : cs)
                 if (std::memcmp(c.id.data(), "data", 4) == 0 && c.size == UINT64_MAX)
                     return true;
             return false;
         }},
        {"tone.caf", "a channel layout whose tag names other channels than the desc chunk gives",
         [](const std::vector<Walked>& cs, const std::vector<uint8_t>&) {
             // 0 stands for "not seen", so both chunks must be present. A tag of 0x00650002 has
             // kind 101 and 2 channels, which disagrees with a desc chunk giving 1.
             uint64_t channels = 0, tagged = 0;
             for (const Walked& c : cs) {
                 if (std::memcmp(c.id.data(), "desc", 4) == 0 && c.body.size() >= 32)
                     channels = Load(c.body.data() + 24, 4, true);
                 // A tag of (kind << 16) | channels, kinds from 100 on.
                 if (std::memcmp(c.id.data(), "chan", 4) == 0 && c.body.size() >= 4 &&
                     Load(c.body.data(), 4, true) >> 16 >= 100)
                     tagged = Load(c.body.data(), 4, true) & 0xFFFF;
             }
             return tagged && channels && tagged != channels;
         }},
        {"mono16.wav", "a fmt chunk whose frame size disagrees with its channels and bits",
         [](const std::vector<Walked>& cs, const std::vector<uint8_t>&) {
             for (const Walked& c : cs)
                 if (std::memcmp(c.id.data(), "fmt ", 4) == 0 && c.body.size() >= 16) {
                     const uint64_t channels = Load(c.body.data() + 2, 2, false), bits = Load(c.body.data() + 14, 2, false);
                     // The frame size at offset 12 should be channels times whole bytes per
                     // sample: 1 channel of 16 bits gives 1 * (23 / 8) = 2. Any other value is the
                     // disagreement looked for.
                     if (Load(c.body.data() + 12, 2, false) != channels * ((bits + 7) / 8))
                         return true;
                 }
             return false;
         }},
        {"mono16_w64.wav", "a list chunk under Wave64's list GUID",
         [](const std::vector<Walked>& cs, const std::vector<uint8_t>& list) {
             // Compares all 16 bytes, since the first four alone would also accept a wrong GUID
             // that starts with "list".
             for (const Walked& c : cs)
                 if (c.id == list)
                     return true;
             return false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const std::vector<uint8_t> seed = Seed(c.seed);
        ASSERT_FALSE(seed.empty());
        bool shown = false;
        // Each s starts from a fresh copy of the seed file, so a result depends on s alone and a
        // failure can be repeated from the number in its message.
        for (unsigned s = 0; s < 3000; ++s) {
            std::vector<uint8_t> buf = seed;
            // Gives the mutator room to grow the file; the size it returns then cuts the buffer
            // down, so Walk does not read unused tail bytes as chunks.
            buf.resize(seed.size() * 2 + 4096);
            buf.resize(chunkfuzz::MutateChunks(buf.data(), seed.size(), buf.size(), s, KeepBytes));
            const std::vector<Walked> chunks = Walk(buf);
            // Once the shape is found the predicate is no longer called, but the loop runs on,
            // because the GUID check below applies to every mutation.
            shown = shown || c.found(chunks, listGuid);
            for (const Walked& w : chunks) {
                // The length test limits this to Wave64, the one format for which Walk gives
                // 16-byte names.
                if (w.id.size() == 16 && named(w, "list")) {
                    ASSERT_EQ(w.id, listGuid) << "seed " << s << " wrote a list chunk under another GUID";
                }
            }
        }
        EXPECT_TRUE(shown) << "no mutation wrote " << c.shows;
    }
}

} // namespace
