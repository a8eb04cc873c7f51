#pragma once
// 256-entry palette of the DirectDraw stand-in, for 8-bit surfaces.
#include <array>

#include "platform/ddraw/DDTypes.h"

namespace platform {

class DirectDrawPalette {
public:
    explicit DirectDrawPalette(const PALETTEENTRY* entries);
    HRESULT GetEntries(uint32_t start, uint32_t count, PALETTEENTRY* out) const;
    HRESULT SetEntries(uint32_t start, uint32_t count, const PALETTEENTRY* in);
    // Entries as 0x00RRGGBB words.
    const uint32_t* Words() const { return m_words.data(); }

private:
    std::array<PALETTEENTRY, 256> m_entries{};
    std::array<uint32_t, 256> m_words{};
};

} // namespace platform
