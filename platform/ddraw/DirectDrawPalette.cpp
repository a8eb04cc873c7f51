/*
 * Keeps 256 palette entries together with a packed copy of their colours, which SetEntries updates
 * in step.
 */
#include "platform/ddraw/DirectDrawPalette.h"

namespace platform {

DirectDrawPalette::DirectDrawPalette(const PALETTEENTRY* entries)
{
    if (entries)
        SetEntries(0, 256, entries);
}

HRESULT DirectDrawPalette::GetEntries(uint32_t start, uint32_t count, PALETTEENTRY* out) const
{
    // Comparing with 256 - start keeps a huge count from wrapping: start 250 with count 10 fails,
    // as 10 > 6.
    if (!out || start > 256 || count > 256 - start)
        return DDERR_INVALIDPARAMS;
    for (uint32_t i = 0; i < count; i++)
        out[i] = m_entries[start + i];
    return DD_OK;
}

HRESULT DirectDrawPalette::SetEntries(uint32_t start, uint32_t count, const PALETTEENTRY* in)
{
    if (!in || start > 256 || count > 256 - start)
        return DDERR_INVALIDPARAMS;
    for (uint32_t i = 0; i < count; i++) {
        const PALETTEENTRY& e = in[i];
        m_entries[start + i] = e;
        // The entry's flags byte stays out of the packed word.
        m_words[start + i] = (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
    }
    return DD_OK;
}

} // namespace platform
