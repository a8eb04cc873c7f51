#include "platform/window/SdlWindowBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/Log.h"
#include "platform/window/FrameScaler.h"
#include "platform/window/Letterbox.h"
#include "platform/window/MessageBoxText.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSystem.h"

namespace platform {

namespace {

struct SdlNative final : Window::NativeData {
    enum class Path { Unset, Renderer, Surface, None };
    Path path = Path::Unset;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // The last frame's size (its shape places the picture and maps the pointer back).
    int texWidth = 0, texHeight = 0;
    uint32_t texFormat = 0;
    // The window surface's picture (software path).
    WindowPicture picture;
    // The texture holds this source's last frame (renderer path); null: unknown.
    const void* texSource = nullptr;
    // The client size last given to SDL: the player's resizing of the window is kept until
    // the program itself changes the size.
    int syncedWidth = 0, syncedHeight = 0;
    ~SdlNative() override
    {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
    }
};

SdlNative* NativeOf(Window& w) { return static_cast<SdlNative*>(w.Native().get()); }

// The screen may have lost what the window showed: the next present is whole.
void Repaint(Window& w)
{
    if (SdlNative* n = NativeOf(w)) {
        n->picture.Forget();
        n->texSource = nullptr;
    }
}

bool Resizable(const Window& w) { return !w.IsFullScreen() && (w.Style() & WS_CAPTION) == WS_CAPTION; }

// The shape of what the window shows: the last frame, or the client area before the first.
void PictureSize(Window& w, const SdlNative& n, int& width, int& height)
{
    width = n.texWidth;
    height = n.texHeight;
    if (width <= 0 || height <= 0) {
        width = w.ClientRect().Width();
        height = w.ClientRect().Height();
    }
}

// A pointer position in the SDL window (which the player may have resized) in the program's
// client coordinates, through the letterbox the frame is shown in.
Point ToClient(Window& w, int x, int y, bool* inside = nullptr)
{
    SdlNative* n = NativeOf(w);
    const WinRect c = w.ClientRect();
    int ww = 0, wh = 0;
    if (!n || !n->window)
        return {x, y};
    SDL_GetWindowSize(n->window, &ww, &wh);
    if (ww == c.Width() && wh == c.Height()) {
        if (inside)
            *inside = true;
        return {x, y};
    }
    int pw = 0, ph = 0;
    PictureSize(w, *n, pw, ph);
    return AreaToLogical({x, y}, LetterboxRect(pw, ph, ww, wh), c.Width(), c.Height(), inside);
}

SDL_SystemCursor SystemCursorFor(int id)
{
    switch (id) {
    case IDC_IBEAM: return SDL_SYSTEM_CURSOR_IBEAM;
    case IDC_WAIT: return SDL_SYSTEM_CURSOR_WAIT;
    case IDC_CROSS: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case IDC_SIZENWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case IDC_SIZENESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case IDC_SIZEWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case IDC_SIZENS: return SDL_SYSTEM_CURSOR_SIZENS;
    case IDC_SIZEALL: return SDL_SYSTEM_CURSOR_SIZEALL;
    case IDC_NO: return SDL_SYSTEM_CURSOR_NO;
    case IDC_HAND: return SDL_SYSTEM_CURSOR_HAND;
    case IDC_APPSTARTING: return SDL_SYSTEM_CURSOR_WAITARROW;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

const char* ButtonText(int id)
{
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
    }
}

// SDL's box puts each line on one row however long, centred on the display: its text is
// broken to the display's width as measured in the box's font on X, else as estimated.
std::string RowsForTheDesktopsBox(const std::string& text)
{
    std::string rows;
    const char* driver = SDL_GetCurrentVideoDriver();
    if ((!driver || SDL_strcasecmp(driver, "x11") == 0) &&
        WithX11MessageBoxRoom([&](const MessageBoxRoom& room) { rows = WrapForMessageBox(text, room); }))
        return rows;
    SDL_Rect bounds{0, 0, 1024, 768};
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDisplayBounds(0, &bounds) != 0)
        bounds = {0, 0, 1024, 768};
    return WrapForMessageBox(text, EstimatedMessageBoxRoom(bounds.w, bounds.h));
}

} // namespace

namespace {

bool ShowsNothing(const char* driver)
{
    return SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0;
}

// SDL_VIDEODRIVER (one name or a comma-separated list) names `driver`.
bool DriverNamed(const char* driver)
{
    const char* env = std::getenv("SDL_VIDEODRIVER");
    if (!env)
        return false;
    const std::string list = env;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        if (SDL_strcasecmp(list.substr(start, comma - start).c_str(), driver) == 0)
            return true;
        start = comma + 1;
    }
    return false;
}

} // namespace

std::unique_ptr<SdlWindowBackend> SdlWindowBackend::Create(std::string& error)
{
    // Closing the window is the program's decision, not SDL's.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The click that activates a window also reaches it, as on the system it was made for.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The window surface is the window system's own picture (shared memory on X11): SDL would
    // otherwise back it with a GL renderer, loading a GL driver (a software one without a
    // GPU: some 100 MiB and half a second of CPU) that the surface path does not need.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Without a display named there is nothing to look for (unless a driver is named), and
    // the probing of the display libraries only fills the terminal with their complaints.
    const char* named = std::getenv("SDL_VIDEODRIVER");
    if (!DisplayAvailable() && !(named && *named)) {
        error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // Without a screen SDL falls back to drivers that show nothing; a game started there
    // would run windowless for ever. They serve only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && ShowsNothing(driver) && !DriverNamed(driver)) {
        error = std::string("no screen: SDL found only its \"") + driver +
                "\" video driver, which shows nothing (DISPLAY or WAYLAND_DISPLAY names no running display)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_StartTextInput();
    return std::unique_ptr<SdlWindowBackend>(new SdlWindowBackend());
}

SdlWindowBackend::~SdlWindowBackend()
{
    SDL_SetCursor(SDL_GetDefaultCursor());
    for (auto& [key, entry] : m_cursors)
        SDL_FreeCursor(entry.second);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlWindowBackend::CreateNative(Window& w)
{
    auto native = std::make_unique<SdlNative>();
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (w.IsFullScreen())
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    else if ((w.Style() & WS_CAPTION) != WS_CAPTION)
        flags |= SDL_WINDOW_BORDERLESS;
    if (Resizable(w))
        flags |= SDL_WINDOW_RESIZABLE;
    const WinRect c = w.ClientRect();
    const Point o = w.ClientOrigin();
    native->window = SDL_CreateWindow(w.TitleUtf8().c_str(), o.x, o.y, c.Width() > 0 ? c.Width() : 1,
                                      c.Height() > 0 ? c.Height() : 1, flags);
    if (!native->window) {
        LogWarning(std::string("SDL_CreateWindow failed: ") + SDL_GetError() + "\n");
        return false;
    }
    SDL_SetWindowData(native->window, "gv", &w);
    SDL_SetWindowMinimumSize(native->window, 160, 120);
    native->syncedWidth = c.Width();
    native->syncedHeight = c.Height();
    w.Native() = std::move(native);
    return true;
}

void SdlWindowBackend::DestroyNative(Window& w) { w.Native().reset(); }

void SdlWindowBackend::SyncNative(Window& w)
{
    SdlNative* n = NativeOf(w);
    if (!n)
        return;
    const uint32_t flags = SDL_GetWindowFlags(n->window);
    if (!w.IsVisible()) {
        if (flags & SDL_WINDOW_SHOWN)
            SDL_HideWindow(n->window);
        return;
    }
    if (w.IsFullScreen()) {
        if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != SDL_WINDOW_FULLSCREEN_DESKTOP)
            SDL_SetWindowFullscreen(n->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        if (flags & SDL_WINDOW_FULLSCREEN)
            SDL_SetWindowFullscreen(n->window, 0);
        SDL_SetWindowBordered(n->window, (w.Style() & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(n->window, Resizable(w) ? SDL_TRUE : SDL_FALSE);
    }
    if (!(flags & SDL_WINDOW_SHOWN))
        SDL_ShowWindow(n->window);
    if (w.IsMinimized()) {
        if (!(flags & SDL_WINDOW_MINIMIZED))
            SDL_MinimizeWindow(n->window);
        return;
    }
    if (flags & SDL_WINDOW_MINIMIZED)
        SDL_RestoreWindow(n->window);
    if (w.IsMaximized()) {
        if (!(flags & SDL_WINDOW_MAXIMIZED))
            SDL_MaximizeWindow(n->window);
        return;
    }
    // A player's maximising of a resizable window only scales the picture.
    if ((flags & SDL_WINDOW_MAXIMIZED) && !Resizable(w))
        SDL_RestoreWindow(n->window);
    if (!w.IsFullScreen()) {
        const WinRect c = w.ClientRect();
        const Point o = w.ClientOrigin();
        if (!Resizable(w) || c.Width() != n->syncedWidth || c.Height() != n->syncedHeight) {
            if (flags & SDL_WINDOW_MAXIMIZED)
                SDL_RestoreWindow(n->window);
            SDL_SetWindowSize(n->window, c.Width(), c.Height());
            n->syncedWidth = c.Width();
            n->syncedHeight = c.Height();
        }
        SDL_SetWindowPosition(n->window, o.x, o.y);
    }
}

void SdlWindowBackend::SetTitle(Window& w)
{
    if (SdlNative* n = NativeOf(w))
        SDL_SetWindowTitle(n->window, w.TitleUtf8().c_str());
}

void SdlWindowBackend::Raise(Window& w)
{
    if (SdlNative* n = NativeOf(w))
        SDL_RaiseWindow(n->window);
}

namespace {

// Whether a GPU can draw for GL: a render node or card of the kernel's DRM, or NVIDIA's
// device, and no demand for software GL. Without one a GL renderer is a software rasteriser
// that costs far more to load than our own scaler costs to run.
bool GpuLikely()
{
    const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (soft && *soft && std::string(soft) != "0")
        return false;
    std::error_code ec;
    for (const char* dev : {"/dev/dri/renderD128", "/dev/dri/card0", "/dev/dri/card1", "/dev/nvidia0"})
        if (std::filesystem::exists(dev, ec))
            return true;
    return false;
}

// How frames reach the window: a GPU renderer scales the uploaded frame with linear
// filtering; without a GPU (or a renderer) the frame is scaled by our own filter straight
// into the window's surface, which costs far less than SDL's software renderer stretching it
// (and no copy).
// GV_PRESENT=renderer|software picks one for trying the other.
SdlNative::Path ChoosePath(SdlNative& n)
{
    const char* forced = std::getenv("GV_PRESENT");
    const std::string want = forced ? forced : "";
    if (want == "renderer" || (want != "software" && GpuLikely())) {
        n.renderer = SDL_CreateRenderer(n.window, -1, SDL_RENDERER_ACCELERATED);
        if (n.renderer)
            return SdlNative::Path::Renderer;
    }
    if (want != "renderer") {
        SDL_Surface* s = SDL_GetWindowSurface(n.window);
        if (s && (s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888))
            return SdlNative::Path::Surface;
    }
    n.renderer = SDL_CreateRenderer(n.window, -1, SDL_RENDERER_SOFTWARE);
    if (!n.renderer)
        n.renderer = SDL_CreateRenderer(n.window, -1, 0);
    if (!n.renderer) {
        LogWarning(std::string("SDL_CreateRenderer failed: ") + SDL_GetError() + "\n");
        return SdlNative::Path::None;
    }
    return SdlNative::Path::Renderer;
}

bool PresentThroughRenderer(SdlNative& n, const FrameView& frame)
{
    const uint32_t format = frame.format == FrameView::Format::Xrgb8888 ? SDL_PIXELFORMAT_RGB888
                            : frame.format == FrameView::Format::Rgb565 ? SDL_PIXELFORMAT_RGB565
                                                                         : SDL_PIXELFORMAT_RGB555;
    if (!n.texture || n.texWidth != frame.width || n.texHeight != frame.height || n.texFormat != format) {
        if (n.texture)
            SDL_DestroyTexture(n.texture);
        n.texture = SDL_CreateTexture(n.renderer, format, SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
        if (!n.texture)
            return false;
        SDL_SetTextureScaleMode(n.texture, SDL_ScaleModeLinear);
        n.texWidth = frame.width;
        n.texHeight = frame.height;
        n.texFormat = format;
        n.texSource = nullptr;
    }
    // The texture keeps this source's last frame: only its changed rows go up again.
    int top = 0, bottom = frame.height;
    if (frame.source && frame.source == n.texSource) {
        top = std::max(frame.changedTop, 0);
        bottom = std::min(frame.changedBottom, frame.height);
    }
    if (bottom > top) {
        const SDL_Rect rows{0, top, frame.width, bottom - top};
        if (SDL_UpdateTexture(n.texture, &rows, static_cast<const uint8_t*>(frame.pixels) + size_t(top) * size_t(frame.pitch),
                              frame.pitch) != 0) {
            n.texSource = nullptr;
            return false;
        }
    }
    n.texSource = frame.source;
    // Scaled to the window with its shape kept: black bars where the shapes differ.
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(n.renderer, &ow, &oh) != 0)
        SDL_GetWindowSize(n.window, &ow, &oh);
    const WinRect shown = LetterboxRect(frame.width, frame.height, ow, oh);
    const SDL_Rect dst{shown.left, shown.top, shown.Width(), shown.Height()};
    SDL_SetRenderDrawColor(n.renderer, 0, 0, 0, 255);
    SDL_RenderClear(n.renderer);
    SDL_RenderCopy(n.renderer, n.texture, nullptr, &dst);
    SDL_RenderPresent(n.renderer);
    return true;
}

bool PresentThroughSurface(SdlNative& n, const FrameView& frame)
{
    SDL_Surface* s = SDL_GetWindowSurface(n.window);
    if (!s || s->format->BytesPerPixel != 4)
        return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return false;
    const WinRect drawn = n.picture.Present(frame, s->pixels, s->pitch, s->w, s->h);
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    if (drawn.Width() <= 0 && LetterboxRect(frame.width, frame.height, s->w, s->h).Width() <= 0)
        return false;
    n.texWidth = frame.width;
    n.texHeight = frame.height;
    // Only what was drawn goes to the screen; an unchanged frame sends nothing.
    if (drawn.Width() <= 0 || drawn.Height() <= 0)
        return true;
    if (drawn == WinRect{0, 0, s->w, s->h})
        return SDL_UpdateWindowSurface(n.window) == 0;
    const SDL_Rect r{drawn.left, drawn.top, drawn.Width(), drawn.Height()};
    return SDL_UpdateWindowSurfaceRects(n.window, &r, 1) == 0;
}

} // namespace

bool SdlWindowBackend::Present(Window& w, const FrameView& frame)
{
    SdlNative* n = NativeOf(w);
    if (!n)
        return false;
    if (n->path == SdlNative::Path::Unset)
        n->path = ChoosePath(*n);
    switch (n->path) {
    case SdlNative::Path::Renderer: return PresentThroughRenderer(*n, frame);
    case SdlNative::Path::Surface: return PresentThroughSurface(*n, frame);
    default: return false;
    }
}

Window* SdlWindowBackend::FindWindow(WindowSystem& ws, uint32_t sdlWindowId)
{
    SDL_Window* sw = SDL_GetWindowFromID(sdlWindowId);
    if (!sw)
        return nullptr;
    auto* w = static_cast<Window*>(SDL_GetWindowData(sw, "gv"));
    return ws.IsWindow(w) ? w : nullptr;
}

int SdlWindowBackend::VirtualKey(int key, int scancode)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return VK_F1 + (scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return VK_NUMPAD0 + 1 + (scancode - SDL_SCANCODE_KP_1);
    // Letters and digits by position when the layout gives no Latin key.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + (scancode - SDL_SCANCODE_1);
    switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    default: return 0;
    }
}

void SdlWindowBackend::HandleEvent(WindowSystem& ws, const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (int vk = VirtualKey(e.key.keysym.sym, e.key.keysym.scancode))
            ws.OnKey(vk, e.type == SDL_KEYDOWN, int(e.key.keysym.scancode));
        break;
    case SDL_TEXTINPUT: {
        // Alt and Ctrl combinations make system keys and control characters instead.
        const bool alt = ws.KeyDown(VK_MENU), ctrl = ws.KeyDown(VK_CONTROL);
        if (alt == ctrl)
            ws.OnText(e.text.text);
        break;
    }
    case SDL_MOUSEMOTION:
        if (Window* w = FindWindow(ws, e.motion.windowID))
            ws.OnMouseMove(w, ToClient(*w, e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        Window* w = FindWindow(ws, e.button.windowID);
        if (!w)
            break;
        MouseButton b;
        if (e.button.button == SDL_BUTTON_LEFT)
            b = MouseButton::Left;
        else if (e.button.button == SDL_BUTTON_RIGHT)
            b = MouseButton::Right;
        else if (e.button.button == SDL_BUTTON_MIDDLE)
            b = MouseButton::Middle;
        else
            break;
        bool onPicture = true;
        const Point at = ToClient(*w, e.button.x, e.button.y, &onPicture);
        // A press on a bar is no press on the picture; releases always come, or a button
        // would stay held.
        if (e.type == SDL_MOUSEBUTTONDOWN && !onPicture)
            break;
        ws.OnMouseButton(w, b, e.type == SDL_MOUSEBUTTONDOWN, at);
        break;
    }
    case SDL_MOUSEWHEEL: {
        int y = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            y = -y;
        if (y)
            ws.OnMouseWheel(FindWindow(ws, e.wheel.windowID), y * WHEEL_DELTA);
        break;
    }
    case SDL_WINDOWEVENT: {
        Window* w = FindWindow(ws, e.window.windowID);
        if (!w)
            break;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: ws.OnActivate(w); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (ws.ActiveWindow() == w)
                ws.OnActivate(nullptr);
            break;
        case SDL_WINDOWEVENT_MINIMIZED: ws.OnUserMinimize(w); break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (!Resizable(*w)) // a resizable window only shows its picture larger
                ws.OnUserMaximize(w);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: // the bars need drawing
            Repaint(*w);
            ws.OnExposed(w);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            Repaint(*w);
            ws.OnUserRestore(w);
            break;
        case SDL_WINDOWEVENT_MOVED: ws.OnUserMoved(w, {e.window.data1, e.window.data2}); break;
        case SDL_WINDOWEVENT_SHOWN:
            Repaint(*w);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            Repaint(*w);
            ws.OnExposed(w);
            break;
        case SDL_WINDOWEVENT_CLOSE: ws.OnUserClose(w); break;
        case SDL_WINDOWEVENT_LEAVE: ws.OnPointerLeft(w); break;
        default: break;
        }
        break;
    }
    case SDL_DISPLAYEVENT: ws.OnDisplayChanged(); break;
    case SDL_QUIT: ws.OnEndSession(); break; // a signal or the session ending
    default: break;
    }
}

void SdlWindowBackend::PumpEvents(WindowSystem& ws)
{
    SDL_Event e;
    while (SDL_PollEvent(&e))
        HandleEvent(ws, e);
}

WinRect SdlWindowBackend::Desktop()
{
    SDL_Rect r;
    if (SDL_GetDisplayBounds(0, &r) != 0)
        return {0, 0, 1024, 768};
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

WinRect SdlWindowBackend::WorkArea()
{
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0)
        return Desktop();
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

int SdlWindowBackend::DesktopBitsPerPixel()
{
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0)
        return 32;
    const int bits = int(SDL_BITSPERPIXEL(m.format));
    return bits == 24 ? 32 : bits; // x8r8g8b8 counts as 32-bit
}

int SdlWindowBackend::RefreshRate()
{
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0)
        return 0;
    return m.refresh_rate;
}

void SdlWindowBackend::ShowCursor(const CursorPtr& cursor)
{
    if (!cursor) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    auto it = m_cursors.find(cursor.get());
    SDL_Cursor* native = it == m_cursors.end() ? nullptr : it->second.second;
    if (!native) {
        if (cursor->GetKind() == Cursor::Kind::System) {
            native = SDL_CreateSystemCursor(SystemCursorFor(cursor->SystemId()));
        } else {
            // SDL's pairs (data, mask): (1,1) black, (0,1) white, (0,0) transparent, (1,0) inverted.
            const size_t n = cursor->AndMask().size();
            std::vector<uint8_t> data(n), mask(n);
            for (size_t i = 0; i < n; ++i) {
                const uint8_t a = cursor->AndMask()[i], x = cursor->XorMask()[i];
                mask[i] = uint8_t(~a);
                data[i] = uint8_t((~a & ~x) | (a & x));
            }
            native = SDL_CreateCursor(data.data(), mask.data(), cursor->Width(), cursor->Height(), cursor->HotX(),
                                      cursor->HotY());
        }
        if (!native)
            return;
        m_cursors[cursor.get()] = {cursor, native};
    }
    SDL_SetCursor(native);
    SDL_ShowCursor(SDL_ENABLE);
}

void SdlWindowBackend::KeepDisplayOn(bool on)
{
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void SdlWindowBackend::CaptureMouse(bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

void SdlWindowBackend::SetClipboardText(const std::string& utf8) { SDL_SetClipboardText(utf8.c_str()); }

std::optional<std::string> SdlWindowBackend::GetClipboardText()
{
    if (!SDL_HasClipboardText())
        return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text)
        return std::nullopt;
    std::string out(text);
    SDL_free(text);
    return out;
}

std::optional<int> SdlWindowBackend::MessageBox(Window* owner, std::string_view textUtf8,
                                                std::string_view captionUtf8, uint32_t type)
{
    const std::vector<int> ids = MessageBoxButtons(type);
    const int def = DefaultMessageBoxAnswer(type);
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (int id : ids) {
        uint32_t flags = 0;
        if (id == def)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (id == IDCANCEL || (ids.size() == 1 && id == IDOK))
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back({flags, id, ButtonText(id)});
    }
    const std::string text(textUtf8), caption(captionUtf8), shown = RowsForTheDesktopsBox(text);
    SDL_MessageBoxData data{};
    const uint32_t icon = type & MB_ICONMASK;
    data.flags = icon == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
                 : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
    SdlNative* n = owner ? NativeOf(*owner) : nullptr;
    data.window = n ? n->window : nullptr;
    data.title = caption.c_str();
    data.message = shown.c_str();
    data.numbuttons = int(buttons.size());
    data.buttons = buttons.data();
    int answer = 0;
    if (SDL_ShowMessageBox(&data, &answer) != 0) {
        LogWarning("MessageBox [" + caption + "] " + text + " (not shown: " + SDL_GetError() + ")\n");
        return std::nullopt;
    }
    return answer > 0 ? answer : def; // closed without a button
}

} // namespace platform
