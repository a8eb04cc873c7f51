#pragma once
// Decides once per display how well the adapter supports the Direct3D drawing the
// renderer uses: adapter identity, video memory, card lists and driver age, then five
// small scenes drawn into a 100 x 100 target and read back. The verdict (a failure
// reason, a warning and whether it is new) is cached in the registry per adapter and
// recorded into or replayed from demos.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ddraw/DDTypes.h"

namespace platform {
class DirectDraw;
class DirectDrawSurface;
class Direct3D7;
class Direct3DDevice7;
struct RegKey;
} // namespace platform

namespace Fw {

class D3DTestImage {
public:
    virtual ~D3DTestImage() = default;
    void Resize(int w, int h);

    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
};

// True when the test uses the 32-bit texture format, false for the 16-bit one.
extern bool gTestTexture32;

class D3DTester {
public:
    struct TestException : std::exception {
        explicit TestException(std::string t) : text(std::move(t)) {}
        const char* what() const noexcept override { return text.c_str(); }
        std::string text;
    };

    D3DTester();
    virtual ~D3DTester();
    D3DTester(const D3DTester&) = delete;
    D3DTester& operator=(const D3DTester&) = delete;

    void Test(platform::DDWindow window, std::shared_ptr<platform::DirectDraw> ddraw);

    // The verdict.
    std::string failureReason;
    std::string warning;
    bool resultIsNew = false;

    // Set by the display right after construction, in megabytes.
    unsigned minVideoMemory = 6;
    unsigned recVideoMemory = 14;

    bool useCache = true;
    bool writeCache = false;
    int driverYear = 0;

    platform::GUID displayGUID;
    std::string driver;
    std::string description;
    D3DTestImage capture;

    // Card check against "vhwb.dat" and "vhw.dat" in the current folder.
    bool CheckCard(const std::string& adapterDescription) const;

private:
    bool SetUp(platform::DDWindow window, std::shared_ptr<platform::DirectDraw> ddraw);
    void Release();
    bool ReadCache();
    void WriteCache();
    std::string CacheKeyPath() const;
    void Check(const char* operation, platform::HRESULT result);
    void DrawTestImage(const std::vector<uint32_t>& image, int w, int h, int x, int y, uint32_t color);
    void ReadBack();
    void ColourCheck(uint32_t expected, int& wrong, bool& uniform) const;
    bool BlendTest(uint32_t srcBlend, uint32_t dstBlend, bool modulateAlpha, uint32_t image1, uint32_t color1,
                   uint32_t image2, uint32_t color2, uint32_t expected, const char* failure, const char* notUniform);
    bool ClipTest();
    // Begins a scene with the blend states, draws, ends it and reads the target back;
    // false (with the failure reason) when a call failed.
    bool RunScene(uint32_t srcBlend, uint32_t dstBlend, bool modulateAlpha, const std::function<void()>& draw);

    std::shared_ptr<platform::DirectDraw> m_ddraw;
    std::shared_ptr<platform::DirectDrawSurface> m_target;
    std::shared_ptr<platform::DirectDrawSurface> m_texture1;
    std::shared_ptr<platform::DirectDrawSurface> m_texture2;
    std::shared_ptr<platform::Direct3D7> m_d3d;
    std::shared_ptr<platform::Direct3DDevice7> m_device;
    platform::RegKey* m_cacheKey = nullptr;
};

} // namespace Fw
