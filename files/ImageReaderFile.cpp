#include "files/ImageReaderFile.h"

#include <cstdio>
#include <limits>

namespace ImageLib {

struct ImageReaderFile::Impl {
    std::FILE* file = nullptr;
    ~Impl()
    {
        if (file)
            std::fclose(file);
    }
};

std::unique_ptr<ImageReaderFile> ImageReaderFile::Open(const std::string& path)
{
    std::string native = path;
    for (char& c : native)
        if (c == '\\')
            c = '/';
    std::FILE* f = std::fopen(native.c_str(), "rb");
    if (!f)
        return nullptr;
    std::unique_ptr<ImageReaderFile> r(new ImageReaderFile);
    r->m_impl = std::make_unique<Impl>();
    r->m_impl->file = f;
    if (std::fseek(f, 0, SEEK_END) != 0)
        return nullptr;
    long size = std::ftell(f);
    if (size < 0 || size > std::numeric_limits<int32_t>::max())
        return nullptr;
    r->m_size = static_cast<int32_t>(size);
    return r;
}

ImageReaderFile::~ImageReaderFile() = default;

uint32_t ImageReaderFile::Read(void* buffer, uint32_t n)
{
    uint32_t left = static_cast<uint32_t>(m_size - m_position);
    if (n > left)
        n = left;
    if (n == 0)
        return 0;
    if (std::fseek(m_impl->file, m_position, SEEK_SET) != 0)
        return 0;
    size_t got = std::fread(buffer, 1, n, m_impl->file);
    m_position += static_cast<int32_t>(got);
    return static_cast<uint32_t>(got);
}

int32_t ImageReaderFile::Seek(int64_t offset)
{
    if (offset < 0)
        offset = 0;
    if (offset > m_size)
        offset = m_size;
    m_position = static_cast<int32_t>(offset);
    return m_position;
}

bool ImageReaderFile::ReadAll(std::vector<uint8_t>& out)
{
    out.resize(static_cast<size_t>(m_size));
    Seek(0);
    return Read(out.data(), static_cast<uint32_t>(m_size)) == static_cast<uint32_t>(m_size);
}

} // namespace ImageLib
