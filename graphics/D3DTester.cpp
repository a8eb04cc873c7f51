/*
 * Draws small textured squares through a Direct3D 7 device into an offscreen target, reads the
 * pixels back and compares them with the colours that correct blending and clipping give. A run
 * goes from Test to SetUp, which opens the devices, then to the blend tests and the clip test, and
 * finally to the registry write and Release. Direct3D errors travel as TestException from Check
 * and end up as text in failureReason. A non-empty failureReason means the adapter did not pass,
 * while warning holds problems that do not fail it. The result is kept in the registry together
 * with the adapter identifier and memory limits, so a recorded pass can spare the drawing next
 * time.
 */
#include "graphics/D3DTester.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <sys/stat.h>

#include "graphics/GraphicsServices.h"
#include "base/Utils.h"
#include "graphics/D3DTextureFormat.h"
#include "graphics/DDInterface.h"
#include "platform/d3d/Direct3D.h"
#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/DirectDrawSurface.h"
#include "platform/Registry.h"

namespace Fw {

using namespace platform;

// Set by SetUp from the formats the device offers and read by DrawTestImage, which must write
// texels in the format the textures were created with.
bool gTestTexture32 = true;

namespace {

constexpr int kTarget = 100;
constexpr int kTexture = 64;

// Clears ok on failure but does not set it on success, so the caller must start it at true. A
// value longer than the 4096 byte buffer counts as a failure.
std::string RegString(RegKey* key, const char* name, bool& ok)
{
    std::vector<uint8_t> buf(4096);
    uint32_t type = 0, len = uint32_t(buf.size());
    if (RegQueryValueEx(key, name, &type, buf.data(), &len) != ERROR_SUCCESS || type != REG_SZ) {
        ok = false;
        return {};
    }
    std::string s(reinterpret_cast<const char*>(buf.data()), len);
    // A stored string normally counts its terminator in the length, so the text is cut at the
    // first zero byte.
    if (const size_t nul = s.find('\0'); nul != std::string::npos)
        s.resize(nul);
    return s;
}

// Leaves out untouched unless a four-byte REG_DWORD was read.
bool RegDword(RegKey* key, const char* name, uint32_t& out)
{
    uint32_t type = 0, len = 4, v = 0;
    if (RegQueryValueEx(key, name, &type, reinterpret_cast<uint8_t*>(&v), &len) != ERROR_SUCCESS ||
        type != REG_DWORD || len != 4)
        return false;
    out = v;
    return true;
}

// Each line of the file is a pattern looked for inside the adapter description, ignoring case. The
// opened flag lets the caller tell a missing file from one without a match.
bool LineMatches(const std::string& file, const std::string& adapterDescription, bool& opened)
{
    std::ifstream in(file);
    opened = bool(in);
    std::string line;
    while (std::getline(in, line)) {
        const std::string t = TrimWhitespace(line);
        // Blank lines are skipped because an empty pattern names no card.
        if (!t.empty() && FindSubstringNoCase(adapterDescription.c_str(), t.c_str()) >= 0)
            return true;
    }
    return false;
}

} // namespace

// Clearing before resizing makes every pixel start at zero, even when the size is unchanged. A
// width or height below 1 is stored as given but leaves no pixels.
void D3DTestImage::Resize(int w, int h)
{
    pixels.clear();
    width = w;
    height = h;
    if (w >= 1 && h >= 1)
        pixels.resize(size_t(w) * size_t(h));
}

D3DTester::D3DTester() = default;

D3DTester::~D3DTester() { Release(); }

// Drops the device and surfaces before the DirectDraw object they came from. The key is nulled
// after closing, so repeated calls from SetUp, Test and the destructor do not close it twice.
void D3DTester::Release()
{
    m_device.reset();
    m_d3d.reset();
    m_texture1.reset();
    m_texture2.reset();
    m_target.reset();
    m_ddraw.reset();
    if (m_cacheKey) {
        RegCloseKey(m_cacheKey);
        m_cacheKey = nullptr;
    }
}

std::string D3DTester::CacheKeyPath() const
{
    GraphicsServices& services = GetGraphicsServices();
    AppBase* app = services.GlobalApplication();
    const std::string key = app ? services.Settings(app).registryKey : std::string();
    return RemoveTrailingSlash("SOFTWARE\\" + key) + "\\Test3D";
}

// Throws on failure, so callers must run inside the try block of SetUp or RunScene, which turn the
// exception into failureReason.
void D3DTester::Check(const char* operation, HRESULT result)
{
    if (Failed(result))
        throw TestException(std::string("DXError - ") + operation + ": " + DDInterface::GetDirectXErrorName(result));
}

// While a demo plays nothing is tested, but the three sync calls at the end still run. Otherwise
// the tests stop at the first one that returns false, and ClipTest comes last.
void D3DTester::Test(DDWindow window, std::shared_ptr<DirectDraw> ddraw)
{
    GraphicsServices& services = GetGraphicsServices();
    AppBase* app = services.GlobalApplication();
    if (!(app && services.Settings(app).playingDemo)) {
        // SetUp raises this flag once it has got past the cache lookup. If it is still false after
        // SetUp returned false, the run ended early, through a recorded pass or an early error.
        writeCache = false;
        bool ok = SetUp(window, std::move(ddraw));
        if (ok) {
            // The expected colours follow from the blend factors. In the first test red with alpha
            // 0x80 over blue gives red 255*128/255 = 128 and blue 255*127/255 = 127, close to
            // 0x7F007F. In the additive test 0x40 + 0x40 = 0x80. In the third, 0x80 scaled by
            // alpha 0x80 is about 0x40, and adding 0x40 gives 0x80 again. The fourth repeats the
            // first result but takes its alpha from the vertex colour.
            ok = BlendTest(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, 0xFF0000FF, 0xFFFFFFFF, 0x80FF0000,
                           0xFFFFFFFF, 0x7F007F, "Alpha blend Not Supported", "Alpha blend test not uniform.") &&
                 BlendTest(D3DBLEND_ONE, D3DBLEND_ONE, false, 0xFF404040, 0xFFFFFFFF, 0xFF404040, 0xFFFFFFFF, 0x808080,
                           "Additive blend not supported.", "Additive blend test not uniform.") &&
                 BlendTest(D3DBLEND_SRCALPHA, D3DBLEND_ONE, false, 0xFF404040, 0xFFFFFFFF, 0x80808080, 0xFFFFFFFF,
                           0x808080, "AlphaAdd blend not supported.", "AlphaAdd blend test not uniform.") &&
                 BlendTest(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true, 0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000,
                           0x80FFFFFF, 0x7F007F, "AlphaModulated blend not supported.",
                           "AlphaModulated blend test not uniform.") &&
                 ClipTest();
        } else if (useCache && !writeCache) {
            // Passing no buffer only asks whether the value exists. The result is new when no
            // earlier run left a FailureReason.
            uint32_t type = 0, len = 0;
            resultIsNew = !m_cacheKey || RegQueryValueEx(m_cacheKey, "FailureReason", &type, nullptr, &len) !=
                                             ERROR_SUCCESS;
            writeCache = true;
        }
        if (writeCache)
            WriteCache();
        // Must come after WriteCache, because it closes the key that WriteCache uses.
        Release();
    }
    if (app) {
        services.DemoSyncString(app, failureReason);
        services.DemoSyncString(app, warning);
        services.DemoSyncBool(app, resultIsNew);
    }
}

// Returns true only when the drawing tests should run. False means either an error, with the text
// in failureReason, or a recorded pass, with failureReason empty.
bool D3DTester::SetUp(DDWindow window, std::shared_ptr<DirectDraw> ddraw)
{
    try {
        Release();
        driverYear = 0;
        if (useCache) {
            RegKey* key = nullptr;
            if (RegCreateKeyEx(HKEY_CURRENT_USER, CacheKeyPath(), "", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &key,
                               nullptr) == ERROR_SUCCESS)
                m_cacheKey = key;
        }
        if (ddraw) {
            m_ddraw = std::move(ddraw);
        } else {
            DirectDrawCreateFn create = LookupDirectDrawCreateEx();
            if (!create) {
                failureReason = "No DirectDrawCreateEx";
                return false;
            }
            Check("DirectDrawCreateEx", create(nullptr, m_ddraw));
        }

        // There is no Direct3D 8 library here: the adapter is identified through DirectDraw.
        DDDEVICEIDENTIFIER2 id;
        Check("GetDeviceIdentifier", m_ddraw->GetDeviceIdentifier(id, 0));
        displayGUID = id.deviceIdentifier;
        driver = id.driver;
        description = id.description;

        // Video memory: the visible screen plus what the adapter reports as free.
        const DDAdapter& adapter = DDAdapter::Get();
        const uint32_t bytesPerPixel = uint32_t(BytesPerPixel(adapter.ModeFormat()));
        DDSCAPS2 caps;
        caps.caps = DDSCAPS_VIDEOMEMORY;
        uint32_t total = 0, available = 0;
        if (Succeeded(m_ddraw->GetAvailableVidMem(caps, &total, &available))) {
            // Adds the size of the visible screen to the total the adapter reports, not to the
            // available figure, and rounds down to whole megabytes. For example 800x600 at 2 bytes
            // is 960000 bytes, which with a total of 7 MB still counts as 7. When the query fails,
            // the limit is not applied.
            const uint32_t mb =
                (bytesPerPixel * uint32_t(adapter.ModeHeight()) * uint32_t(adapter.ModeWidth()) + total) >> 20;
            if (mb < minVideoMemory) {
                failureReason = "Not enough video memory.";
                return false;
            }
        }

        if (useCache) {
            // True here means a matching record of a pass, so false is returned to skip the tests.
            if (ReadCache())
                return false;
            // Set before the device is created, so that failures from here on are recorded as
            // well.
            writeCache = true;
        }
        // ReadCache may have loaded the texts of an earlier failure, which must not leak into the
        // new run.
        failureReason.clear();
        warning.clear();

        // The driver's age is taken from the modification time of its file. The year stays 0 when
        // the file cannot be found, so it then fails the year test in CheckCard.
        if (!driver.empty()) {
            struct stat st;
            if (::stat(NativePath(driver).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                std::tm tm{};
                if (localtime_r(&st.st_mtime, &tm))
                    driverYear = tm.tm_year + 1900;
            }
        }
        // Has to follow the driver year, which CheckCard may fall back on. An unknown card only
        // causes a warning.
        if (!CheckCard(description))
            warning = "Unsupported video card: " + description;

        Check("QueryInterface IID_IDirect3D7", QueryDirect3D7(*m_ddraw, m_d3d));
        Check("SetCooperativeLevel", m_ddraw->SetCooperativeLevel(window, DDSCL_NORMAL));

        DDSURFACEDESC2 rt;
        // The target is an offscreen surface, so the test pictures do not appear on the screen.
        // The 3DDEVICE capability is needed for a device to render into it.
        rt.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        rt.width = rt.height = kTarget;
        rt.caps.caps = DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN;
        Check("CreateSurface (Primary)", m_ddraw->CreateSurface(rt, m_target));
        capture.Resize(kTarget, kTarget);
        Check("CreateDevice", m_d3d->CreateDevice(IID_IDirect3DHALDevice, m_target, m_device));

        int formats = 0;
        Check("EnumTextureFormats", m_device->EnumTextureFormats([&formats](const DDPIXELFORMAT& f) {
            // Returning true keeps the enumeration going, so both formats can be collected
            // whatever their order.
            formats |= ClassifyTextureFormat(f) & (kTexA8R8G8B8 | kTexA4R4G4B4);
            return true;
        }));
        if (formats & kTexA8R8G8B8) {
            gTestTexture32 = true;
        } else {
            // There is one warning text, so this replaces a warning about the video card.
            warning = "A8R8G8B8 texture format not supported.";
            if (!(formats & kTexA4R4G4B4)) {
                failureReason = "A4R4G4B4 and A8R8G8B8 texture formats not supported.";
                return false;
            }
            gTestTexture32 = false;
        }

        DDSURFACEDESC2 td;
        td.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        td.width = td.height = kTexture;
        td.caps.caps = DDSCAPS_TEXTURE;
        td.caps.caps2 = DDSCAPS2_TEXTUREMANAGE;
        td.pixelFormat = TextureFormatRecord(gTestTexture32 ? kTexA8R8G8B8 : kTexA4R4G4B4);
        Check("CreateSurface (TextureSurface1)", m_ddraw->CreateSurface(td, m_texture1));
        Check("CreateSurface (TextureSurfacd2)", m_ddraw->CreateSurface(td, m_texture2));
        return true;
    } catch (const TestException& e) {
        failureReason = e.text;
        return false;
    }
}

// Returns true only for a complete record that matches this adapter and these limits and holds no
// failure. A recorded failure also returns false, which makes SetUp run the tests again.
bool D3DTester::ReadCache()
{
    resultIsNew = true;
    if (!m_cacheKey)
        return false;
    uint32_t v = 0;
    // The number must equal the version WriteCache stores; changing both together discards older
    // records.
    if (!RegDword(m_cacheKey, "Version", v) || v != 2)
        return false;
    // A result was judged against these limits, so a change to either makes it stale.
    if (!RegDword(m_cacheKey, "MinVidMemory", v) || v != minVideoMemory)
        return false;
    if (!RegDword(m_cacheKey, "RecVidMemory", v) || v != recVideoMemory)
        return false;
    uint8_t guid[16] = {};
    uint32_t type = 0, len = 16;
    // A record made on another display adapter is not reused.
    if (RegQueryValueEx(m_cacheKey, "DisplayGUID", &type, guid, &len) != ERROR_SUCCESS || len != 16 ||
        std::memcmp(guid, &displayGUID, 16) != 0)
        return false;
    bool ok = true;
    std::string reason = RegString(m_cacheKey, "FailureReason", ok);
    if (!ok)
        return false;
    failureReason = reason;
    std::string warn = RegString(m_cacheKey, "Warning", ok);
    if (!ok)
        return false;
    warning = warn;
    resultIsNew = false;
    return failureReason.empty();
}

// Stores the values ReadCache compares, then both texts. Does nothing when the key could not be
// opened.
void D3DTester::WriteCache()
{
    if (!m_cacheKey)
        return;
    const uint32_t version = 2, minMem = minVideoMemory, recMem = recVideoMemory;
    RegSetValueEx(m_cacheKey, "Version", REG_DWORD, reinterpret_cast<const uint8_t*>(&version), 4);
    RegSetValueEx(m_cacheKey, "MinVidMemory", REG_DWORD, reinterpret_cast<const uint8_t*>(&minMem), 4);
    RegSetValueEx(m_cacheKey, "RecVidMemory", REG_DWORD, reinterpret_cast<const uint8_t*>(&recMem), 4);
    static_assert(sizeof(GUID) == 16, "a device identifier is 16 bytes");
    RegSetValueEx(m_cacheKey, "DisplayGUID", REG_BINARY, reinterpret_cast<const uint8_t*>(&displayGUID), 16);
    // The extra byte stores the terminator, which RegString cuts off again.
    RegSetValueEx(m_cacheKey, "FailureReason", REG_SZ, reinterpret_cast<const uint8_t*>(failureReason.c_str()),
                  uint32_t(failureReason.size() + 1));
    RegSetValueEx(m_cacheKey, "Warning", REG_SZ, reinterpret_cast<const uint8_t*>(warning.c_str()),
                  uint32_t(warning.size() + 1));
}

// A match in the first file rejects the card outright. If the second file opens, it alone decides;
// only without it do the driver year and the maker's name count.
bool D3DTester::CheckCard(const std::string& adapterDescription) const
{
    bool opened = false;
    if (LineMatches("vhwb.dat", adapterDescription, opened))
        return false;
    const bool pass = LineMatches("vhw.dat", adapterDescription, opened);
    if (opened)
        return pass;
    // The space after "ati" keeps words such as "Compatible" from matching.
    return driverYear >= 2002 || FindSubstringNoCase(adapterDescription.c_str(), "nvidia") >= 0 ||
           FindSubstringNoCase(adapterDescription.c_str(), "radeon") >= 0 ||
           FindSubstringNoCase(adapterDescription.c_str(), "ati ") >= 0;
}

// Cuts the image into texture-sized tiles and draws each before loading the next into the same
// texture. It has to run between BeginScene and EndScene, as RunScene arranges.
void D3DTester::DrawTestImage(const std::vector<uint32_t>& image, int w, int h, int x, int y, uint32_t color)
{
    for (int row = 0; row < h; row += kTexture) {
        for (int col = 0; col < w; col += kTexture) {
            DDSURFACEDESC2 desc;
            Check("Lock Texture", m_texture1->Lock(nullptr, desc, DDLOCK_WAIT | DDLOCK_WRITEONLY));
            const int tw = std::min(kTexture, w - col), th = std::min(kTexture, h - row);
            auto* bits = static_cast<uint8_t*>(desc.surface);
            // The quad always covers the whole texture, so a tile at the right or bottom edge must
            // not show texels left from the previous one.
            if (tw < kTexture || th < kTexture)
                std::memset(bits, 0, size_t(desc.height) * size_t(desc.pitch));
            for (int ty = 0; ty < th; ++ty) {
                // Rows are stepped by the pitch, since the surface may pad them beyond the visible
                // width.
                uint8_t* out = bits + size_t(ty) * size_t(desc.pitch);
                for (int tx = 0; tx < tw; ++tx) {
                    const uint32_t p = image[size_t(row + ty) * size_t(w) + size_t(col + tx)];
                    if (gTestTexture32) {
                        std::memcpy(out + tx * 4, &p, 4);
                    } else {
                        // Keeps the top four bits of each channel, so 0x80FF0000 becomes 0x8F00.
                        const uint16_t q = uint16_t(((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) | ((p >> 8) & 0x00F0) |
                                                    ((p >> 4) & 0x000F));
                        std::memcpy(out + tx * 2, &q, 2);
                    }
                }
            }
            Check("Texture Unlock", m_texture1->Unlock(nullptr));

            D3DTLVERTEX v[4];
            // Direct3D 7 puts pixel centres on whole coordinates, so the half pixel shift lines
            // texels up with pixels. At x = 0 the quad runs from -0.5 to 63.5, and pixel 0 samples
            // the centre of texel 0. Without it, filtering could mix neighbouring columns and
            // upset ClipTest.
            const float left = float(x + col) - 0.5f, top = float(y + row) - 0.5f;
            // Corners go top left, bottom left, top right, bottom right, the order a triangle
            // strip needs to form a rectangle.
            const float xs[4] = {left, left, left + kTexture, left + kTexture};
            const float ys[4] = {top, top + kTexture, top, top + kTexture};
            const float us[4] = {0, 0, 1, 1}, vs[4] = {0, 1, 0, 1};
            for (int i = 0; i < 4; ++i) {
                v[i].sx = xs[i];
                v[i].sy = ys[i];
                v[i].sz = 0;
                v[i].rhw = 1.0f;
                v[i].color = color;
                v[i].specular = 0;
                v[i].tu = us[i];
                v[i].tv = vs[i];
            }
            Check("SetTexture theTexture", m_device->SetTexture(0, m_texture1));
            Check("DrawPrimitive", m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, D3DDP_WAIT));
            Check("SetTexture NULL", m_device->SetTexture(0, nullptr));
        }
    }
}

// Converts the target into opaque 32-bit pixels in capture, whatever its channel masks, so the
// checks need only one layout.
void D3DTester::ReadBack()
{
    DDSURFACEDESC2 desc;
    Check("CopyPrimary Lock", m_target->Lock(nullptr, desc, DDLOCK_WAIT));
    const uint32_t bits = desc.pixelFormat.rgbBitCount;
    if (bits != 32 && bits != 16) {
        // Nothing unlocks the surface automatically, so this has to happen before the throw.
        m_target->Unlock(nullptr);
        throw TestException(bits == 24 ? "Can't test 24-bit mode." : "Invalid Color Depth");
    }
    // Each channel lands with its mask's highest bit on bit 23, 15 or 7.
    auto place = [](uint32_t raw, uint32_t mask, int top) -> uint32_t {
        // The bit count below is undefined for zero, and a missing channel reads as 0.
        if (!mask)
            return 0;
        // For a 16-bit red mask of 0xF800 the highest bit is 15, so the value moves left by 8 and
        // full red reads as 0xF80000. The low bits stay zero, an error of 7 that the colour
        // tolerance absorbs.
        const int high = 31 - __builtin_clz(mask);
        const uint32_t v = raw & mask;
        return high > top ? (v >> (high - top)) : (v << (top - high));
    };
    const auto& f = desc.pixelFormat;
    for (int y = 0; y < capture.height && y < int(desc.height); ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(desc.surface) + size_t(y) * size_t(desc.pitch);
        for (int x = 0; x < capture.width && x < int(desc.width); ++x) {
            uint32_t raw = 0;
            std::memcpy(&raw, row + size_t(x) * (bits / 8), bits / 8);
            capture.pixels[size_t(y) * size_t(capture.width) + size_t(x)] =
                0xFF000000u | (place(raw, f.rBitMask, 23) & 0xFF0000) | (place(raw, f.gBitMask, 15) & 0xFF00) |
                (place(raw, f.bBitMask, 7) & 0xFF);
        }
    }
    m_target->Unlock(nullptr);
}

// Looks at the 10x10 pixels in the top left corner, which the test squares cover. It relies on
// SetUp having sized capture.
void D3DTester::ColourCheck(uint32_t expected, int& wrong, bool& uniform) const
{
    wrong = 0;
    uniform = true;
    const uint32_t first = capture.pixels[0];
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const uint32_t p = capture.pixels[size_t(y) * size_t(capture.width) + size_t(x)];
            const int dr = int((p >> 16) & 0xFF) - int((expected >> 16) & 0xFF);
            const int dg = int((p >> 8) & 0xFF) - int((expected >> 8) & 0xFF);
            const int db = int(p & 0xFF) - int(expected & 0xFF);
            // The limit is 3*16*16, so a pixel still passes with all three channels off by 16.
            // This leaves room for 16-bit targets and four-bit textures.
            if (dr * dr + dg * dg + db * db > 768)
                ++wrong;
            // Uniformity is exact: one differing bit clears it, even when the colour is within the
            // tolerance.
            if (p != first)
                uniform = false;
        }
}

// Runs draw inside a scene with the given blending and then fills capture. On an error it stores
// the text in failureReason and returns false.
bool D3DTester::RunScene(uint32_t srcBlend, uint32_t dstBlend, bool modulateAlpha,
                         const std::function<void()>& draw)
{
    try {
        Check("", m_device->BeginScene());
        try {
            // Starting from black means the first square's colour lands unchanged, since there is
            // nothing to add to it.
            Check("Clear", m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0));
            Check("D3DRENDERSTATE_ALPHABLENDENABLE, TRUE",
                  m_device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1));
            Check(srcBlend == D3DBLEND_ONE ? "D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE"
                                           : "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA",
                  m_device->SetRenderState(D3DRENDERSTATE_SRCBLEND, srcBlend));
            Check(dstBlend == D3DBLEND_ONE ? "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE"
                                           : "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA",
                  m_device->SetRenderState(D3DRENDERSTATE_DESTBLEND, dstBlend));
            // The state is not put back, so ClipTest runs with it too. Its texels and vertices are
            // fully opaque, so the product leaves their alpha as it was.
            if (modulateAlpha)
                Check("D3DTSS_ALPHAOP, D3DTOP_MODULATE",
                      m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE));
            Check("D3DRENDERSTATE_CULLMODE, D3DCULL_NONE",
                  m_device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE));
            draw();
        } catch (...) {
            // Ends the scene on the error path too. Its result is ignored so that the original
            // error is the one reported.
            m_device->EndScene();
            throw;
        }
        Check("", m_device->EndScene());
        ReadBack();
    } catch (const TestException& e) {
        failureReason = e.text;
        return false;
    }
    return true;
}

// Draws two plain squares at the same place, so the second blends over the first. A wrong colour
// fails the test, while an uneven but close one only sets a warning.
bool D3DTester::BlendTest(uint32_t srcBlend, uint32_t dstBlend, bool modulateAlpha, uint32_t image1, uint32_t color1,
                          uint32_t image2, uint32_t color2, uint32_t expected, const char* failure,
                          const char* notUniform)
{
    const bool drawn = RunScene(srcBlend, dstBlend, modulateAlpha, [&] {
        const std::vector<uint32_t> first(size_t(kTexture) * kTexture, image1);
        const std::vector<uint32_t> second(size_t(kTexture) * kTexture, image2);
        DrawTestImage(first, kTexture, kTexture, 0, 0, color1);
        DrawTestImage(second, kTexture, kTexture, 0, 0, color2);
    });
    if (!drawn)
        return false;
    int wrong = 0;
    bool uniform = true;
    ColourCheck(expected, wrong, uniform);
    if (wrong > 0) {
        failureReason = failure;
        return false;
    }
    if (!uniform)
        warning = notUniform;
    return true;
}

// Draws one-pixel black and white columns partly beyond the top left corner to see whether the cut
// image stays in place. Only a drawing error returns false; misplaced columns give a warning.
bool D3DTester::ClipTest()
{
    const bool drawn = RunScene(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, [&] {
        std::vector<uint32_t> columns(size_t(kTexture) * kTexture);
        for (int y = 0; y < kTexture; ++y)
            for (int x = 0; x < kTexture; ++x)
                columns[size_t(y) * kTexture + size_t(x)] = (x % 2) ? 0xFFFFFFFFu : 0xFF000000u;
        // The offset of -2 is even, so pixel x shows texel x + 2 and odd columns stay white. A
        // shift by one pixel would swap black and white.
        DrawTestImage(columns, kTexture, kTexture, -2, -2, 0xFFFFFFFF);
    });
    if (!drawn)
        return false;
    // Of the 64 texels in each direction two fall outside the target, which leaves 62 to check.
    for (int y = 0; y < 62; ++y)
        for (int x = 0; x < 62; ++x) {
            const uint32_t p = capture.pixels[size_t(y) * size_t(capture.width) + size_t(x)];
            const int target = (x % 2) ? 255 : 0;
            const int dr = int((p >> 16) & 0xFF) - target, dg = int((p >> 8) & 0xFF) - target,
                      db = int(p & 0xFF) - target;
            if (dr * dr + dg * dg + db * db > 768) {
                warning = "Clip problem detected.";
                return true;
            }
        }
    return true;
}

} // namespace Fw
