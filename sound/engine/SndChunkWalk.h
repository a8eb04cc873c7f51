#pragma once
// One walk of a chunked sound container's chunks (RIFF, RIFX, RF64, Wave64, AIFF, AIFF-C, CAF):
// each reader says how its chunks are written, the walk reads them. Where samples were given
// no size, it finds what follows them without a search that grows with the file: chunks that
// run exactly to the file's end are found in one pass over the file's last bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sound/engine/SndLayout.h"

namespace snd {

// How a container writes its chunks.
struct ChunkForm {
    unsigned headBytes = 8;    // a chunk's id and size
    unsigned sizeAt = 4;       // where its size lies in that header
    unsigned sizeBytes = 4;    // 4 or 8
    bool bigEndian = false;
    bool sizeCountsHead = false; // Wave64: the size counts the header (one below it: none given)
    unsigned align = 2;          // chunks begin on these bounds (1: anywhere)
    const uint8_t* idTail = nullptr; // Wave64: the 12 bytes after a name in every GUID id
    const char* const* known = nullptr; // ids the container holds around its samples
    size_t knownCount = 0;
    // The bytes of a data chunk's header that come before its samples at the file's end (CAF's
    // edit count: 4).
    unsigned dataTail = 0;
    const char* dataId = "data";
    // The bytes of a copy of the file's header at p (n of them) that come before its chunks, 0
    // when p holds none; null for a container whose writers write none.
    size_t (*fileHeadAt)(const uint8_t* p, size_t n, const uint8_t* fileHead) = nullptr;
};

struct ChunkHead {
    uint64_t at = 0, body = 0; // where its header and its body begin
    uint8_t id[4] = {};
    uint64_t said = 0; // its body's size as stated (Wave64: below its header's, 0)
    bool small = false; // Wave64: a size below its header's (or negative), as a writer to a pipe leaves it
    bool Is(const char* name) const;
};

// What a walk stepped over where samples of a size left open began with a copy of the file's
// header or with a chunk, and the notes that say it: the same in every container.
struct OpenSizeSteps {
    int steps = 0;          // copies and chunks stepped into behind such samples
    int copies = 0;         // copies of the file's header among them
    bool inCopy = false;    // in a copy's chunks, found whole up to its sample chunk
    std::string followedBy; // the chunk that followed the samples' header
    uint64_t openAt = 0;    // where those samples would have begun
    std::string openSaid;   // what their header gave them

    // Steps into what the samples at `samplesAt` begin with: a copy whose chunks begin at `copy`,
    // else the chunk `next`. Where the walk goes on.
    uint64_t Step(uint64_t samplesAt, const std::string& sizeSaid, uint64_t copy, const ChunkHead& next);
    // Whether the walk is among such samples, outside a copy: the first bytes there that are no
    // chunk begin them.
    bool AmongSamples(bool haveSamples) const { return steps && !haveSamples && !inCopy; }
    // The note where they do ("" for none).
    std::string BeginNote();
    // The notes at the walk's end, of the sample chunk `chunk` ("data", "SSND"); `noSamples`:
    // chunks alone followed, a sound of no length at openAt.
    std::vector<std::string> EndNotes(const char* chunk, bool noSamples);
};

class ChunkWalk {
public:
    ChunkWalk(SndBytes& bytes, const ChunkForm& form);
    uint64_t Size() const { return m_size; }
    const ChunkForm& Form() const { return m_form; }
    // The chunk header at `at`; false where no whole header is there.
    bool Read(uint64_t at, ChunkHead& c) const;
    // Whether the header's id is one the container holds (and, in Wave64, a whole GUID).
    bool Known(const uint8_t* head) const;
    bool Known(const ChunkHead& c) const;
    // Where the chunk after it begins: its body, then a pad up to the form's bound.
    uint64_t After(const ChunkHead& c) const { return c.body + c.said + Pad(c.said); }
    uint64_t Pad(uint64_t said) const { return m_form.align > 1 ? (m_form.align - said % m_form.align) % m_form.align : 0; }
    size_t ReadAt(uint64_t at, uint8_t* d, size_t n) const { return m_bytes.ReadAt(at, d, n); }
    // The first n bytes of the chunk's body (fewer where the file ends).
    size_t Read(const ChunkHead& c, uint8_t* d, size_t n) const { return m_bytes.ReadAt(c.body, d, n); }
    // Bytes left after the chunk's header.
    uint64_t Left(const ChunkHead& c) const { return m_size - std::min(m_size, c.body); }

    // Where a run of known chunks begins, at or after `from`, that ends exactly at the file's
    // end (the last may be a data chunk's header alone, of any size), or 0; *copy whether it
    // begins with a copy of the file's header (as a writer to a pipe leaves its header at the
    // end). Only the file's last 64 KiB are looked in, each byte a bounded number of times: the
    // runs from every place are found together, from the end backwards.
    uint64_t TrailingRun(uint64_t from, const uint8_t* fileHead, bool* copy) const;

    // Where the chunks of a copy of the file's header at `at` begin, or 0 where `at` holds
    // none: its file header, then known chunks each of which `own` takes for the file's (its
    // format chunk the same as the file's), up to its data chunk of any size. A chunk `own`
    // turns away, an unknown id or a size past the end makes it no copy: its bytes are samples.
    uint64_t HeaderCopyAt(uint64_t at, const uint8_t* fileHead, const std::function<bool(const ChunkHead&)>& own) const;
    // Whether a data chunk met among samples of a size left open is one: its samples end where
    // the file does (a pad byte short at most) or where chunks begin that run to its end. Four
    // bytes that spell "data" and a size that merely fits are samples.
    bool DataRunsOut(const ChunkHead& c, const uint8_t* fileHead) const;

private:
    SndBytes& m_bytes;
    ChunkForm m_form;
    uint64_t m_size;
    // The known ids' first bytes: most bytes a search looks at begin none, and are passed at
    // one look.
    bool m_firstByte[256] = {};
};

} // namespace snd
