/*
 * Gives sound readers one way to fetch bytes at an offset, whether the sound is in memory or in a
 * data file. Three classes behind SndBytes do it: a view over the caller's memory, an image held
 * in a vector and read through such a view, and an open file. Reads are cut at the end of the
 * source and return the count delivered, 0 from the end onwards. Callers get them as shared
 * pointers from the three functions at the bottom.
 */
#include "sound/engine/SndConvert.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "files/GrpFile.h"

namespace {

// Holds only the pointer, so the memory must outlive this object.
class MemoryBytes final : public SndBytes {
public:
    MemoryBytes(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
    uint64_t Size() const override { return m_size; }
    size_t ReadAt(uint64_t offset, void* dst, size_t n) override
    {
        // An empty read may come with a null buffer (an empty chunk's body).
        if (n == 0 || offset >= m_size)
            return 0;
        // The offset is below m_size here, so the subtraction cannot wrap, as offset + n could.
        n = size_t(std::min<uint64_t>(n, m_size - offset));
        std::memcpy(dst, m_data + offset, n);
        return n;
    }
    const uint8_t* Memory() const override { return m_data; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// An image it owns (a file read whole).
class OwnedBytes final : public SndBytes {
public:
    explicit OwnedBytes(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)), m_view(m_bytes.data(), m_bytes.size()) {}
    uint64_t Size() const override { return m_view.Size(); }
    size_t ReadAt(uint64_t offset, void* dst, size_t n) override { return m_view.ReadAt(offset, dst, n); }
    const uint8_t* Memory() const override { return m_bytes.data(); }

private:
    // Must stay declared before m_view, which is built from this vector's data and size.
    std::vector<uint8_t> m_bytes;
    MemoryBytes m_view;
};

// A data file read where it lies, through a window of a block: the decoder's many small
// reads cost one file read per block.
class FileBytes final : public SndBytes {
public:
    // Takes over the file, which the destructor closes; a negative size counts as empty.
    explicit FileBytes(GrpFile* file) : m_file(file), m_size(uint64_t(std::max(0, GrpGetSize(file)))) {}
    ~FileBytes() override { GrpClose(m_file); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    uint64_t Size() const override { return m_size; }
    size_t ReadAt(uint64_t offset, void* dst, size_t n) override
    {
        // The window and the file's position are shared by all callers, so a seek and its read
        // must not be interleaved with another's.
        std::lock_guard<std::mutex> guard(m_lock);
        if (n == 0 || offset >= m_size)
            return 0;
        n = size_t(std::min<uint64_t>(n, m_size - offset));
        auto* out = static_cast<uint8_t*>(dst);
        size_t done = 0;
        while (done < n) {
            const uint64_t at = offset + done;
            // A read may straddle the window: 100 bytes at 65500 with the window at 0 take 36 from
            // it, then 64 from a new one at 65536.
            if (at >= m_windowAt && at < m_windowAt + m_window.size()) {
                const size_t k = size_t(std::min<uint64_t>(n - done, m_windowAt + m_window.size() - at));
                std::memcpy(out + done, m_window.data() + (at - m_windowAt), k);
                done += k;
                continue;
            }
            // A remainder of a block or more goes straight to the caller's buffer and leaves the
            // window as it was.
            if (n - done >= kWindow)
                return done + Read(at, out + done, n - done);
            m_window.resize(kWindow);
            // Shrunk to what was really read, so stale bytes are never served; an empty window
            // ends the loop.
            m_window.resize(Read(at, m_window.data(), kWindow));
            m_windowAt = at;
            if (m_window.empty())
                break;
        }
        return done;
    }

private:
    static constexpr size_t kWindow = 64 * 1024;

    size_t Read(uint64_t at, uint8_t* dst, size_t n)
    {
        // GrpSeek takes a 32-bit offset, so anything beyond it reads as nothing.
        if (at > uint64_t(INT32_MAX) || GrpSeek(m_file, int32_t(at), 0) != int32_t(at))
            return 0;
        return GrpRead(dst, m_file, uint32_t(std::min<size_t>(n, UINT32_MAX)));
    }

    GrpFile* m_file;
    uint64_t m_size;
    std::mutex m_lock;
    std::vector<uint8_t> m_window;
    uint64_t m_windowAt = 0;
};

} // namespace

std::shared_ptr<SndBytes> SndMemoryBytes(const uint8_t* data, size_t size)
{
    return std::make_shared<MemoryBytes>(data, size);
}

std::shared_ptr<SndBytes> SndOwnedBytes(std::vector<uint8_t> bytes)
{
    return std::make_shared<OwnedBytes>(std::move(bytes));
}

std::shared_ptr<SndBytes> SndFileBytes(GrpFile* file)
{
    return std::make_shared<FileBytes>(file);
}
