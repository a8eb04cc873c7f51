#pragma once
// The Direct3D 7 stand-in: a software device drawing pre-transformed triangles, strips,
// fans and line strips into DirectDraw stand-in surfaces (16- and 32-bit targets), with
// the texture stage and blend states the framework uses. Its capabilities, texture
// formats and failures are configurable so that tests can force every path.
//
// Rasterisation rules: pixel centres at integer coordinates, the top-left fill rule,
// colour = texture x diffuse, alpha by the stage's alpha operation, clamp addressing,
// point or bilinear filtering.
#include <functional>
#include <memory>
#include <vector>

#include "platform/d3d/D3DTypes.h"

namespace platform {

class DirectDraw;
class DirectDrawSurface;
class Direct3DDevice7;

enum class D3DOp {
    QueryInterface,
    CreateDevice,
    GetCaps,
    EnumTextureFormats,
    SetRenderTarget,
    SetViewport,
    Clear,
    BeginScene,
    EndScene,
    SetRenderState,
    SetTextureStageState,
    SetTexture,
    DrawPrimitive,
    Count
};

struct D3DConfig {
    bool available = true;  // QueryInterface for Direct3D 7 succeeds
    // The device counts as hardware: EnumDevices reports the HAL and CreateDevice makes one.
    // The software device draws a full frame slower than the 2D path, so unless the setting
    // GV_D3D_ACCELERATED=1 forces it on it reports itself as a software (RGB) device and
    // refuses the HAL, and the hardware test chooses 2D. Test scopes switch it on.
    bool accelerated = AcceleratedByDefault();
    D3DDEVICEDESC7 caps = DefaultCaps();
    std::vector<DDPIXELFORMAT> textureFormats = DefaultTextureFormats();

    static D3DDEVICEDESC7 DefaultCaps();
    static std::vector<DDPIXELFORMAT> DefaultTextureFormats();
    static bool AcceleratedByDefault();
};

// Process-wide settings of the stand-in (tests change them before creating devices).
class D3DSystem {
public:
    static D3DSystem& Get();
    D3DConfig& Config() { return m_config; }
    void Reset();
    // The next `times` calls of op after `skip` successful ones return `result`.
    void FailNext(D3DOp op, HRESULT result, int times = 1, int skip = 0);
    HRESULT TakeFailure(D3DOp op);
    int CallCount(D3DOp op) const { return m_calls[int(op)]; }

private:
    struct Failure {
        HRESULT result = 0;
        int times = 0;
        int skip = 0;
    };
    D3DConfig m_config;
    Failure m_failures[int(D3DOp::Count)];
    int m_calls[int(D3DOp::Count)] = {};
};

class ScopedD3DSystem {
public:
    // The device of a test scope counts as hardware, so that the 3D path is what gets tested.
    ScopedD3DSystem()
    {
        D3DSystem::Get().Reset();
        D3DSystem::Get().Config().accelerated = true;
    }
    ~ScopedD3DSystem() { D3DSystem::Get().Reset(); }
    ScopedD3DSystem(const ScopedD3DSystem&) = delete;
    ScopedD3DSystem& operator=(const ScopedD3DSystem&) = delete;
    D3DConfig& Config() { return D3DSystem::Get().Config(); }
};

class Direct3D7 {
public:
    using TextureFormatCallback = std::function<bool(const DDPIXELFORMAT&)>;

    HRESULT CreateDevice(const GUID& type, std::shared_ptr<DirectDrawSurface> target,
                         std::shared_ptr<Direct3DDevice7>& out);
    HRESULT EnumDevices(const std::function<bool(const D3DDEVICEDESC7&)>& callback);
};

// QueryInterface(IID_IDirect3D7) of a DirectDraw object.
HRESULT QueryDirect3D7(DirectDraw& ddraw, std::shared_ptr<Direct3D7>& out);

class Direct3DDevice7 {
public:
    explicit Direct3DDevice7(std::shared_ptr<DirectDrawSurface> target);

    HRESULT GetCaps(D3DDEVICEDESC7& desc) const;
    // Calls back once per usable texture format until the callback returns false.
    HRESULT EnumTextureFormats(const Direct3D7::TextureFormatCallback& callback) const;

    HRESULT SetRenderTarget(std::shared_ptr<DirectDrawSurface> target, uint32_t flags = 0);
    std::shared_ptr<DirectDrawSurface> GetRenderTarget() const { return m_target; }
    HRESULT SetViewport(const D3DVIEWPORT7& viewport);
    HRESULT GetViewport(D3DVIEWPORT7& viewport) const;
    HRESULT Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil);

    HRESULT BeginScene();
    HRESULT EndScene();
    bool InScene() const { return m_inScene; }

    HRESULT SetRenderState(uint32_t state, uint32_t value);
    HRESULT GetRenderState(uint32_t state, uint32_t& value) const;
    HRESULT SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    HRESULT GetTextureStageState(uint32_t stage, uint32_t state, uint32_t& value) const;
    // Null clears the stage. The surface must have been created as a texture.
    HRESULT SetTexture(uint32_t stage, std::shared_ptr<DirectDrawSurface> texture);
    std::shared_ptr<DirectDrawSurface> GetTexture(uint32_t stage) const;

    // Vertices in the layout `fvf` describes (position with reciprocal w required).
    HRESULT DrawPrimitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t count, uint32_t flags);

    int PrimitivesDrawn() const { return m_primitives; }

private:
    struct Vertex {
        float x, y;
        float r, g, b, a;  // diffuse, 0..255
        float u, v;
    };
    struct Target;
    static Target LockedTarget(const DDSURFACEDESC2& desc);

    void DrawTriangle(const Vertex& v0, const Vertex& v1, const Vertex& v2, Target& t);
    void DrawLine(const Vertex& v0, const Vertex& v1, Target& t);
    void ShadePixel(Target& t, int x, int y, float r, float g, float b, float a, float u, float v);
    void ShadePixelFast(Target& t, int x, int y, float r, float g, float b, float a, float u, float v);
    bool FastPathApplies(const Target& t) const;

    std::shared_ptr<DirectDrawSurface> m_target;
    std::shared_ptr<DirectDrawSurface> m_texture;
    D3DVIEWPORT7 m_viewport;
    bool m_inScene = false;
    uint32_t m_renderStates[kD3DRenderStateCount] = {};
    uint32_t m_stageStates[kD3DTextureStageStateCount] = {};
    int m_primitives = 0;
};

} // namespace platform
