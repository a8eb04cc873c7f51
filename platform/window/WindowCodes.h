/*
 * Defines the vocabulary that the window classes, back ends and window procedures share: point and
 * rectangle types, helpers that pack two 16-bit values into a message parameter and take them out
 * again, and groups of numeric codes. A sender packs with MakeLParam or MakeWParam; the receiver
 * picks the signed or unsigned reader according to what the message carries. Some groups are plain
 * numbers to compare for equality, others are bits to combine and mask, and the two must not be
 * mixed up. Everything here is a constant or a small value type, with no shared state.
 */
#pragma once
// Message, key, style and result codes of the window stand-in. The values are the
// Windows ones, so that code written against the Windows names keeps its numbers
// (demo files and settings store some of them).
#include <cstdint>

namespace platform {

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Edges as Windows keeps them: right and bottom are exclusive.
struct WinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // Negative when the edges are reversed, since nothing here normalises them; Window::ClientRect
    // clamps its own results to 0 for that reason.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // The right and bottom edges are outside, so {0, 0, 10, 10} contains (9, 9) but not (10, 9),
    // and an empty rectangle contains no point.
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const WinRect&, const WinRect&) = default;
};

inline constexpr LParam MakeLParam(int lo, int hi)
{
    // Narrowing to 16 bits first stops a negative low half from spilling into the high one: (-5,
    // 10) packs to 0x000AFFFB. Values beyond 16 bits wrap, so 70000 comes back as 4464. The 32-bit
    // result is widened unsigned, leaving the upper half of a 64-bit parameter zero.
    return LParam(uint32_t((uint32_t(uint16_t(lo))) | (uint32_t(uint16_t(hi)) << 16)));
}
inline constexpr WParam MakeWParam(int lo, int hi)
{
    return WParam(uint32_t((uint32_t(uint16_t(lo))) | (uint32_t(uint16_t(hi)) << 16)));
}
// Reads 0 to 65535, which suits sizes and flags; a packed -5 would come back as 65531.
inline constexpr int LoWord(uintptr_t v) { return int(v & 0xFFFF); }
inline constexpr int HiWord(uintptr_t v) { return int((v >> 16) & 0xFFFF); }
// Mouse positions and wheel deltas are the signed halves of a message word.
inline constexpr int SignedLo(uintptr_t v) { return int(int16_t(uint16_t(v & 0xFFFF))); }
// A wheel step of -120 is stored as 0xFF88; this returns -120 where HiWord would give 65416.
inline constexpr int SignedHi(uintptr_t v) { return int(int16_t(uint16_t((v >> 16) & 0xFFFF))); }

// Window messages.
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
// Window packs the client area's screen origin here, not the outer corner. It can be negative, so
// read it with SignedLo and SignedHi.
inline constexpr uint32_t WM_MOVE = 0x0003;
// The wParam is one of the SIZE_ kinds and the lParam holds the client width and height, without
// the frame.
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
// Window::Enable sends this on a real change of state, with wParam 1 or 0.
inline constexpr uint32_t WM_ENABLE = 0x000A;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUERYENDSESSION = 0x0011;
inline constexpr uint32_t WM_QUIT = 0x0012;
// Needs a nonzero answer to let a minimised window open, so a procedure that returns 0 for
// messages it does not handle blocks the restore.
inline constexpr uint32_t WM_QUERYOPEN = 0x0013;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_SYSCOLORCHANGE = 0x0015;
inline constexpr uint32_t WM_ENDSESSION = 0x0016;
inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr uint32_t WM_NCHITTEST = 0x0084;
inline constexpr uint32_t WM_NCACTIVATE = 0x0086;
inline constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
// As in Windows, keys pressed with Alt held arrive as the SYS variants, and so does F10; code that
// watches WM_KEYDOWN alone misses them.
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_MENUCHAR = 0x0120;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
// Each button takes three consecutive codes, down, up and double click, so a right-button code is
// the matching left one plus 3.
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
// The wParam carries the signed delta in its high word and the MK_ flags in its low word. By
// Windows convention the position is in screen coordinates, unlike the other mouse messages here.
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_DWMSENDICONICTHUMBNAIL = 0x0323;
inline constexpr uint32_t WM_DWMSENDICONICLIVEPREVIEWBITMAP = 0x0326;
inline constexpr uint32_t WM_USER = 0x0400;
// Private messages from here have to stay below kFirstRegisteredMessage, where the registered ones
// begin.
inline constexpr uint32_t WM_APP = 0x8000;
// Registered messages (between instances) are numbered from here.
inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;

// WM_SIZE kinds.
inline constexpr WParam SIZE_RESTORED = 0;
// Arrives with a width and height of 0, so a handler should check the kind before resizing buffers
// to the new size.
inline constexpr WParam SIZE_MINIMIZED = 1;
inline constexpr WParam SIZE_MAXIMIZED = 2;

// WM_ACTIVATE states.
inline constexpr WParam WA_INACTIVE = 0;
inline constexpr WParam WA_ACTIVE = 1;
// Both nonzero states mean active, so test against WA_INACTIVE rather than for WA_ACTIVE alone.
inline constexpr WParam WA_CLICKACTIVE = 2;

// System commands (the low four bits are the system's own).
inline constexpr WParam SC_SIZE = 0xF000;
// Mask with 0xFFF0 before comparing: a move begun with the mouse can arrive as 0xF012, which masks
// to 0xF010.
inline constexpr WParam SC_MOVE = 0xF010;
inline constexpr WParam SC_MINIMIZE = 0xF020;
inline constexpr WParam SC_MAXIMIZE = 0xF030;
inline constexpr WParam SC_NEXTWINDOW = 0xF040;
inline constexpr WParam SC_PREVWINDOW = 0xF050;
inline constexpr WParam SC_CLOSE = 0xF060;
inline constexpr WParam SC_KEYMENU = 0xF100;
inline constexpr WParam SC_RESTORE = 0xF120;
inline constexpr WParam SC_SCREENSAVE = 0xF140;
inline constexpr WParam SC_MONITORPOWER = 0xF170;

// Hit-test results.
inline constexpr LResult HTNOWHERE = 0;
inline constexpr LResult HTCLIENT = 1;
inline constexpr LResult HTCAPTION = 2;

// Mouse message key flags.
inline constexpr WParam MK_LBUTTON = 0x0001;
// These are bits and add up: the left button with Control held is 0x0009.
inline constexpr WParam MK_RBUTTON = 0x0002;
inline constexpr WParam MK_SHIFT = 0x0004;
inline constexpr WParam MK_CONTROL = 0x0008;
inline constexpr WParam MK_MBUTTON = 0x0010;
// One wheel notch. Finer wheels may report less, so a receiver that divides by this should carry
// the remainder over.
inline constexpr int WHEEL_DELTA = 120;

// Virtual keys.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_CANCEL = 0x03;
// Not next to the other two buttons: VK_CANCEL sits between, so a loop over button codes must skip
// 0x03.
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SELECT = 0x29;
inline constexpr int VK_PRINT = 0x2A;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_HELP = 0x2F;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
// The other keypad digits follow without names of their own: 7 is VK_NUMPAD0 + 7 = 0x67, and 9
// ends just below VK_MULTIPLY.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SEPARATOR = 0x6C;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
// The function keys are consecutive, so Fn is VK_F1 + n - 1; F12 gives 0x7B.
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
// Sided codes are separate from VK_SHIFT, VK_CONTROL and VK_MENU; comparing with the general code
// does not match them.
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
// The characters noted beside these codes are those of a US layout; other layouts can put
// different ones on the same code.
inline constexpr int VK_OEM_1 = 0xBA;      // ;:
inline constexpr int VK_OEM_PLUS = 0xBB;   // =+
inline constexpr int VK_OEM_COMMA = 0xBC;  // ,<
inline constexpr int VK_OEM_MINUS = 0xBD;  // -_
inline constexpr int VK_OEM_PERIOD = 0xBE; // .>
inline constexpr int VK_OEM_2 = 0xBF;      // /?
inline constexpr int VK_OEM_3 = 0xC0;      // `~
inline constexpr int VK_OEM_4 = 0xDB;      // [{
inline constexpr int VK_OEM_5 = 0xDC;      // backslash |
inline constexpr int VK_OEM_6 = 0xDD;      // ]}
inline constexpr int VK_OEM_7 = 0xDE;      // '"
inline constexpr int VK_OEM_102 = 0xE2;    // <> on 102-key boards

// Window styles.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
// The top bit, so styles have to stay unsigned 32-bit values; in a signed int this would be
// negative.
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_MAXIMIZE = 0x01000000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_DLGFRAME = 0x00400000;
// Equals WS_BORDER | WS_DLGFRAME. A plain nonzero test would also accept a window with just one of
// them, so compare the masked value with the whole constant.
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;

// Window class styles.
inline constexpr uint32_t CS_DBLCLKS = 0x0008;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_MAXIMIZE = 3;
// Window::Show makes the window visible for this and SW_SHOWNA without activating it.
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
// Window::Show treats this like SW_SHOWNORMAL: both end a minimised or maximised state, which
// SW_SHOW does not.
inline constexpr int SW_RESTORE = 9;

// Message boxes: button sets, icons, default button, answers.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_RETRYCANCEL = 0x5;
// A box type holds one choice per hex digit, separated by the masks: 0x124 is MB_YESNO,
// MB_ICONQUESTION and MB_DEFBUTTON2.
inline constexpr uint32_t MB_TYPEMASK = 0xF;
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
// Shares bits with the error and question icons, so icons are compared after MB_ICONMASK, not
// tested bit by bit.
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr uint32_t MB_ICONMASK = 0xF0;
inline constexpr uint32_t MB_DEFBUTTON1 = 0x000;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;
// The masked value shifted right by 8 is the default button's index from 0: MB_DEFBUTTON3 gives 2.
inline constexpr uint32_t MB_DEFMASK = 0xF00;
inline constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
inline constexpr uint32_t MB_TASKMODAL = 0x2000;
inline constexpr uint32_t MB_SETFOREGROUND = 0x10000;
inline constexpr uint32_t MB_TOPMOST = 0x40000;
inline constexpr int IDOK = 1;
// Answers start at 1, so 0 is free to mean that no button was chosen.
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Standard cursors.
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_IBEAM = 32513;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_CROSS = 32515;
inline constexpr int IDC_UPARROW = 32516;
// The numbering jumps here and skips 32647 further on, so the cursor codes cannot index one
// continuous table.
inline constexpr int IDC_SIZENWSE = 32642;
inline constexpr int IDC_SIZENESW = 32643;
inline constexpr int IDC_SIZEWE = 32644;
inline constexpr int IDC_SIZENS = 32645;
inline constexpr int IDC_SIZEALL = 32646;
inline constexpr int IDC_NO = 32648;
inline constexpr int IDC_HAND = 32649;
inline constexpr int IDC_APPSTARTING = 32650;
inline constexpr int IDC_HELP = 32651;

// Clipboard formats.
inline constexpr uint32_t CF_TEXT = 1;
inline constexpr uint32_t CF_OEMTEXT = 7;
// UTF-16 by Windows convention, while the back end exchanges UTF-8, so text in this format needs
// converting on the way in and out.
inline constexpr uint32_t CF_UNICODETEXT = 13;

// System metrics.
inline constexpr int SM_CXSCREEN = 0;
// These are indexes naming a metric to ask for, not sizes in themselves.
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_TABLETPC = 86;

// Key-message word: repeat count, context (Alt held), previous state, transition.
inline constexpr LParam kKeyAltContext = LParam(1) << 29;
inline constexpr LParam kKeyPreviousDown = LParam(1) << 30;
// Shifted as unsigned, so with a 64-bit LParam it stays positive; test the bit with a mask, not
// the sign. Releasing a key with repeat count 1 sets this and the previous-state bit: 0xC0000001.
inline constexpr LParam kKeyTransitionUp = LParam(1u << 31);

} // namespace platform
