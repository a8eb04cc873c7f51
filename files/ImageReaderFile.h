#pragma once
// The image readers' one way to reach a data file: a read-only handle with its own
// position, opened by a path that may be relative to the data folder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ImageLib {

class Image;

class ImageReaderFile {
public:
    // Null when the file is absent or cannot be opened.
    static std::unique_ptr<ImageReaderFile> Open(const std::string& path);
    ~ImageReaderFile();
    ImageReaderFile(const ImageReaderFile&) = delete;
    ImageReaderFile& operator=(const ImageReaderFile&) = delete;

    // Copies up to n bytes from the position, clamped to the size; returns the count.
    uint32_t Read(void* buffer, uint32_t n);
    // Moves to the offset from the start, clamped to 0..size; returns the new position.
    int32_t Seek(int64_t offset);
    int32_t Tell() const { return m_position; }
    int32_t Size() const { return m_size; }
    // The whole file; false when it could not be read completely.
    bool ReadAll(std::vector<uint8_t>& out);

private:
    ImageReaderFile() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int32_t m_size = 0;
    int32_t m_position = 0;
};

// Reads the whole file and decodes it; on failure the last error names the format
// ("GIF", "TGA", ...) and the path.
Image* ReadWholeFileAndDecode(const std::string& path, const char* format,
                              Image* (*decode)(const uint8_t* data, size_t size));

} // namespace ImageLib
