#include "sound/engine/SndChunkWalk.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"

namespace snd {

namespace {

// A trailing run is looked for in this much of the file's end: such chunks are small, and a
// sound's bytes are never read whole here.
constexpr uint64_t kTailBytes = 65536;
// The chunks of a header copy: a writer's header holds a handful.
constexpr int kMostCopyChunks = 16;

} // namespace

bool ChunkHead::Is(const char* name) const
{
    return std::memcmp(id, name, 4) == 0;
}

ChunkWalk::ChunkWalk(SndBytes& bytes, const ChunkForm& form) : m_bytes(bytes), m_form(form), m_size(bytes.Size())
{
    for (size_t i = 0; i < m_form.knownCount; ++i)
        m_firstByte[uint8_t(m_form.known[i][0])] = true;
}

bool ChunkWalk::Known(const uint8_t* head) const
{
    if (!m_firstByte[head[0]])
        return false;
    if (m_form.idTail && std::memcmp(head + 4, m_form.idTail, 12) != 0)
        return false;
    for (size_t i = 0; i < m_form.knownCount; ++i)
        if (std::memcmp(head, m_form.known[i], 4) == 0)
            return true;
    return false;
}

bool ChunkWalk::Known(const ChunkHead& c) const
{
    uint8_t head[24];
    return m_bytes.ReadAt(c.at, head, m_form.headBytes) == m_form.headBytes && Known(head);
}

namespace {

// The stated body size in a chunk header of the form.
uint64_t SaidSize(const ChunkForm& f, const uint8_t* head, bool* small)
{
    const uint8_t* p = head + f.sizeAt;
    const uint64_t raw = f.sizeBytes == 8 ? (f.bigEndian ? LoadBE64(p) : LoadLE64(p))
                                          : (f.bigEndian ? LoadBE32(p) : LoadLE32(p));
    *small = f.sizeCountsHead && (raw < f.headBytes || raw >> 63);
    if (f.sizeCountsHead)
        return *small ? 0 : raw - f.headBytes;
    return raw;
}

} // namespace

bool ChunkWalk::Read(uint64_t at, ChunkHead& c) const
{
    uint8_t head[24];
    if (at > m_size || m_size - at < m_form.headBytes || m_bytes.ReadAt(at, head, m_form.headBytes) != m_form.headBytes)
        return false;
    c.at = at;
    c.body = at + m_form.headBytes;
    std::memcpy(c.id, head, 4);
    c.said = SaidSize(m_form, head, &c.small);
    return true;
}

uint64_t ChunkWalk::TrailingRun(uint64_t from, const uint8_t* fileHead, bool* copy) const
{
    *copy = false;
    const uint64_t start = std::max(from, m_size > kTailBytes ? m_size - kTailBytes : 0);
    const size_t head = m_form.headBytes;
    if (m_size < start + head)
        return 0;
    std::vector<uint8_t> tail(size_t(m_size - start));
    if (m_bytes.ReadAt(start, tail.data(), tail.size()) != tail.size())
        return 0;
    const size_t n = tail.size();
    // reaches[q]: known chunks from q on end exactly at the file's end (q == n: none left).
    // Each place is looked at once, from the end backwards: a chunk's run is the run of the
    // place it ends at. The last place found going backwards is the first in the file.
    std::vector<uint8_t> reaches(n + 1, 0);
    reaches[n] = 1;
    size_t first = n;
    bool firstIsCopy = false;
    for (size_t q = n - head + 1; q-- > 0;) {
        if (m_firstByte[tail[q]] && Known(&tail[q])) {
            bool small = false;
            const uint64_t said = SaidSize(m_form, &tail[q], &small);
            if (said > n - q - head) {
                // A data chunk's header alone, last: the header a writer to a pipe put at the end.
                reaches[q] = std::memcmp(&tail[q], m_form.dataId, 4) == 0 && q + head + m_form.dataTail == n;
            } else {
                // A pad byte its writer left out at the very end is no matter.
                reaches[q] = reaches[size_t(std::min<uint64_t>(n, q + head + said + Pad(said)))];
            }
            if (reaches[q]) {
                first = q;
                firstIsCopy = false;
                continue;
            }
        }
        // A run behind a copy of the file's header; every file header begins with the file's
        // own first byte.
        if (m_form.fileHeadAt && tail[q] == fileHead[0]) {
            const size_t copyBytes = m_form.fileHeadAt(&tail[q], n - q, fileHead);
            if (copyBytes && q + copyBytes < n && reaches[q + copyBytes]) {
                first = q;
                firstIsCopy = true;
            }
        }
    }
    if (first == n)
        return 0;
    *copy = firstIsCopy;
    return start + first;
}

uint64_t ChunkWalk::HeaderCopyAt(uint64_t at, const uint8_t* fileHead, const std::function<bool(const ChunkHead&)>& own) const
{
    if (!m_form.fileHeadAt || at >= m_size)
        return 0;
    uint8_t head[40];
    const size_t got = m_bytes.ReadAt(at, head, size_t(std::min<uint64_t>(sizeof head, m_size - at)));
    const size_t copyBytes = m_form.fileHeadAt(head, got, fileHead);
    if (!copyBytes)
        return 0;
    ChunkHead c;
    uint64_t q = at + copyBytes;
    for (int i = 0; i < kMostCopyChunks && Read(q, c); ++i) {
        if (!Known(c) || !own(c))
            return 0;
        if (c.Is(m_form.dataId))
            return at + copyBytes;
        if (c.said > Left(c))
            return 0;
        q = After(c);
    }
    return 0;
}

bool ChunkWalk::DataRunsOut(const ChunkHead& c, const uint8_t* fileHead) const
{
    const uint64_t left = Left(c);
    const uint64_t allOnes = m_form.sizeBytes == 8 ? ~uint64_t(0) : 0xFFFFFFFFu;
    if (c.small || c.said == allOnes)
        return true;
    if (c.said > left)
        return false;
    if (c.said == left || (c.said + 1 == left && Pad(c.said) == 1))
        return true;
    bool copy = false;
    return TrailingRun(c.body + c.said, fileHead, &copy) == c.body + c.said;
}

uint64_t OpenSizeSteps::Step(uint64_t samplesAt, const std::string& sizeSaid, uint64_t copy, const ChunkHead& next)
{
    if (!steps) {
        openAt = samplesAt;
        openSaid = sizeSaid;
    }
    ++steps;
    copies += copy != 0;
    inCopy = copy != 0;
    if (!copy && followedBy.empty())
        followedBy = IdName(next.id);
    return copy ? copy : samplesAt;
}

std::string OpenSizeSteps::BeginNote()
{
    std::string note = followedBy.empty() ? "" : "its " + followedBy + " chunk before them is stepped over";
    followedBy.clear();
    return note;
}

std::vector<std::string> OpenSizeSteps::EndNotes(const char* chunk, bool noSamples)
{
    std::vector<std::string> notes;
    if (noSamples)
        followedBy.clear();
    if (!followedBy.empty())
        notes.push_back("its " + std::string(chunk) + " chunk gives its samples " + openSaid + " and is followed by its " +
                        followedBy + " chunk: the samples of the " + chunk + " chunk after it are played");
    if (copies)
        notes.push_back(copies == 1 ? "a copy of its header at the start of its samples is stepped over"
                                    : "copies of its header at the start of its samples are stepped over");
    return notes;
}

} // namespace snd
