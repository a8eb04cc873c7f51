/*
 * Gives the image readers a group file handle of their own and, in ReadWholeFileAndDecode, turns a
 * path into a picture by loading all bytes and passing them to a decoder. The size is taken once
 * at open, and the position is copied back from the handle after a read or seek.
 */
#include "files/ImageReaderFile.h"

#include "files/GrpFile.h"
#include "files/ImageLib.h"

namespace ImageLib {

// Owns the handle, so destroying the reader closes it.
struct ImageReaderFile::Impl {
    GrpFile* file = nullptr;
    ~Impl() { GrpClose(file); }
};

std::unique_ptr<ImageReaderFile> ImageReaderFile::Open(const std::string& path)
{
    GrpFile* f = GrpOpenStripped(path);
    if (!f)
        return nullptr;
    std::unique_ptr<ImageReaderFile> r(new ImageReaderFile);
    r->m_impl = std::make_unique<Impl>();
    r->m_impl->file = f;
    r->m_size = GrpGetSize(f);
    return r;
}

// Defined here because Impl must be complete where unique_ptr deletes it.
ImageReaderFile::~ImageReaderFile() = default;

uint32_t ImageReaderFile::Read(void* buffer, uint32_t n)
{
    uint32_t got = GrpRead(buffer, m_impl->file, n);
    m_position = GrpTell(m_impl->file);
    return got;
}

int32_t ImageReaderFile::Seek(int64_t offset)
{
    // Clamping while still in 64 bits keeps the narrowing cast below in range.
    if (offset < 0)
        offset = 0;
    if (offset > m_size)
        offset = m_size;
    m_position = GrpSeek(m_impl->file, static_cast<int32_t>(offset), 0);
    return m_position;
}

bool ImageReaderFile::ReadAll(std::vector<uint8_t>& out)
{
    out.resize(static_cast<size_t>(m_size));
    Seek(0);
    // An empty file counts as success, so ReadWholeFileAndDecode tests for empty data itself.
    return m_size == 0 || Read(out.data(), static_cast<uint32_t>(m_size)) == static_cast<uint32_t>(m_size);
}

Image* ReadWholeFileAndDecode(const std::string& path, const char* format,
                              Image* (*decode)(const uint8_t* data, size_t size))
{
    auto file = ImageReaderFile::Open(path);
    if (!file) {
        SetOpenError(path);
        return nullptr;
    }
    std::vector<uint8_t> data;
    if (!file->ReadAll(data)) {
        SetLastError(std::string(format) + ": cannot read " + path);
        return nullptr;
    }
    if (data.empty()) {
        SetLastError(std::string(format) + ": the file is empty: " + path);
        return nullptr;
    }
    Image* img = decode(data.data(), data.size());
    if (!img)
        SetLastError(LastError() + " in " + path);
    return img;
}

} // namespace ImageLib
