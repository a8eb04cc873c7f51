// Any bytes given to the TGA decoder give an image whose pixels all lie in its buffer, or null.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "files/ImageLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<ImageLib::Image> img(ImageLib::DecodeTGA(data, size));
    if (img) {
        if (img->width <= 0 || img->height <= 0 || !img->bits)
            std::abort();
        volatile uint32_t sum = 0;
        for (size_t i = 0, n = static_cast<size_t>(img->width) * img->height; i < n; ++i)
            sum = sum + img->bits[i];
    }
    return 0;
}
