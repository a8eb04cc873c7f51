/*
 * Builds DirectX-style result codes as compile-time constants, for code that returns or tests
 * them. Three small helpers turn a number into a signed code, and one list macro holds each
 * failure name beside the helper call that computes its value. Expanding that list once here
 * declares a constant per entry; it stays defined afterwards, so the same names and values can be
 * expanded again, for instance into a name lookup. The helpers have to come before the expansion,
 * and the expansion before the aliases that reuse its constants. Success and failure are then told
 * apart by the sign alone.
 */
#pragma once
// Result codes of the DirectX stand-ins (DirectDraw, Direct3D, DirectSound). A code is a
// 32-bit value; negative means failure. Each code is listed once, with the name under
// which the display reports it; codes that several interfaces share are listed under the
// one name that is reported for them.
#include <cstdint>

namespace platform {

using HRESULT = int32_t;

// Takes a complete 32-bit code, for the entries that belong to neither the DirectDraw nor the
// DirectSound range. The explicit cast matters: 0x80004001u does not fit a positive int32_t, and
// the conversion keeps the bit pattern, giving -2147467263. Brace initialisation would reject the
// same constant as narrowing. A value below 0x80000000 comes out as zero or positive and so counts
// as success.
constexpr HRESULT MakeResult(uint32_t v) { return HRESULT(v); }
// Puts the code in the low 16 bits under the fixed upper half 0x8876, whose top bit makes the
// result negative. DDERR_SURFACELOST passes decimal 450, which is 0x1C2, so it becomes 0x887601C2,
// or -2005532222 as a signed number. The code must stay below 0x10000, or its upper bits mix into
// that half. The Direct3D entries use this helper too, so DDERR_ and D3DERR_ numbers share one
// range and must not collide: in the list the former end at 699 and the latter begin at 700.
constexpr HRESULT MakeDDResult(uint32_t code) { return HRESULT(0x88760000u | code); }
// Same construction with the upper half 0x8878, which keeps DirectSound codes apart from
// DirectDraw ones of the same number: 120 gives 0x88780078 for DSERR_NODRIVER but 0x88760078 for
// DDERR_INVALIDMODE. To read a code back, take the low half in decimal and look it up among the
// entries made by the helper with the matching upper half.
constexpr HRESULT MakeDSResult(uint32_t code) { return HRESULT(0x88780000u | code); }
// Tests the sign bit, so zero and every positive value pass. This is wider than comparing with
// DD_OK, which accepts zero alone; a call that reports success with a positive code passes here
// and fails that comparison.
constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
// The exact opposite of Succeeded, so one of the two holds for any value. It relies on HRESULT
// being signed: with an unsigned type the comparison with zero could never be true, and no failure
// would be seen.
constexpr bool Failed(HRESULT hr) { return hr < 0; }

// Zero is the success value, so a value-initialised HRESULT already reads as success. The success
// names are declared by hand and are not in GV_DX_RESULT_LIST, so an expansion of the list yields
// no entry for zero. The Windows headers define S_OK and many names below as macros; those must
// not be active where this header is read, because the preprocessor would replace the names being
// declared.
inline constexpr HRESULT S_OK = 0;
// The same value and type as S_OK, not a separate kind of result. A switch therefore cannot have
// case labels for both names, since the compiler rejects duplicate case values.
inline constexpr HRESULT DD_OK = 0;
// Equal to DD_OK, so the interface a success came from cannot be told from the value. Failures do
// differ between DirectDraw and DirectSound where their codes carry different upper halves.
inline constexpr HRESULT DS_OK = 0;
// Being inline, this and the other constants can be defined in a header included by many source
// files and still be one object across the program, with one address.
inline constexpr HRESULT D3D_OK = 0;

// X(name, value)
#define GV_DX_RESULT_LIST(X)                                                   \
    X(DDERR_ALREADYINITIALIZED, MakeDDResult(5))                               \
    X(DDERR_CANNOTATTACHSURFACE, MakeDDResult(10))                             \
    X(DDERR_CANNOTDETACHSURFACE, MakeDDResult(20))                             \
    X(DDERR_CURRENTLYNOTAVAIL, MakeDDResult(40))                               \
    X(DDERR_EXCEPTION, MakeDDResult(55))                                       \
    X(DDERR_HEIGHTALIGN, MakeDDResult(90))                                     \
    X(DDERR_INCOMPATIBLEPRIMARY, MakeDDResult(95))                             \
    X(DDERR_INVALIDCAPS, MakeDDResult(100))                                    \
    X(DDERR_INVALIDCLIPLIST, MakeDDResult(110))                                \
    X(DDERR_INVALIDMODE, MakeDDResult(120))                                    \
    X(DDERR_INVALIDOBJECT, MakeDDResult(130))                                  \
    X(DDERR_INVALIDPIXELFORMAT, MakeDDResult(145))                             \
    X(DDERR_INVALIDRECT, MakeDDResult(150))                                    \
    X(DDERR_LOCKEDSURFACES, MakeDDResult(160))                                 \
    X(DDERR_NO3D, MakeDDResult(170))                                           \
    X(DDERR_NOALPHAHW, MakeDDResult(180))                                      \
    X(DDERR_NOSTEREOHARDWARE, MakeDDResult(181))                               \
    X(DDERR_NOSURFACELEFT, MakeDDResult(182))                                  \
    X(DDERR_NOCLIPLIST, MakeDDResult(205))                                     \
    X(DDERR_NOCOLORCONVHW, MakeDDResult(210))                                  \
    X(DDERR_NOCOOPERATIVELEVELSET, MakeDDResult(212))                          \
    X(DDERR_NOCOLORKEY, MakeDDResult(215))                                     \
    X(DDERR_NOCOLORKEYHW, MakeDDResult(220))                                   \
    X(DDERR_NODIRECTDRAWSUPPORT, MakeDDResult(222))                            \
    X(DDERR_NOEXCLUSIVEMODE, MakeDDResult(225))                                \
    X(DDERR_NOFLIPHW, MakeDDResult(230))                                       \
    X(DDERR_NOGDI, MakeDDResult(240))                                          \
    X(DDERR_NOMIRRORHW, MakeDDResult(250))                                     \
    X(DDERR_NOOVERLAYHW, MakeDDResult(260))                                    \
    X(DDERR_OVERLAPPINGRECTS, MakeDDResult(270))                               \
    X(DDERR_NORASTEROPHW, MakeDDResult(280))                                   \
    X(DDERR_NOROTATIONHW, MakeDDResult(290))                                   \
    X(DDERR_NOSTRETCHHW, MakeDDResult(310))                                    \
    X(DDERR_NOT4BITCOLOR, MakeDDResult(316))                                   \
    X(DDERR_NOT4BITCOLORINDEX, MakeDDResult(317))                              \
    X(DDERR_NOT8BITCOLOR, MakeDDResult(320))                                   \
    X(DDERR_NOTEXTUREHW, MakeDDResult(330))                                    \
    X(DDERR_NOVSYNCHW, MakeDDResult(335))                                      \
    X(DDERR_NOZBUFFERHW, MakeDDResult(340))                                    \
    X(DDERR_NOZOVERLAYHW, MakeDDResult(350))                                   \
    X(DDERR_OUTOFCAPS, MakeDDResult(360))                                      \
    X(DDERR_OUTOFVIDEOMEMORY, MakeDDResult(380))                               \
    X(DDERR_OVERLAYCANTCLIP, MakeDDResult(382))                                \
    X(DDERR_OVERLAYCOLORKEYONLYONEACTIVE, MakeDDResult(384))                   \
    X(DDERR_PALETTEBUSY, MakeDDResult(387))                                    \
    X(DDERR_COLORKEYNOTSET, MakeDDResult(400))                                 \
    X(DDERR_SURFACEALREADYATTACHED, MakeDDResult(410))                         \
    X(DDERR_SURFACEALREADYDEPENDENT, MakeDDResult(420))                        \
    X(DDERR_SURFACEBUSY, MakeDDResult(430))                                    \
    X(DDERR_CANTLOCKSURFACE, MakeDDResult(435))                                \
    X(DDERR_SURFACEISOBSCURED, MakeDDResult(440))                              \
    X(DDERR_SURFACELOST, MakeDDResult(450))                                    \
    X(DDERR_SURFACENOTATTACHED, MakeDDResult(460))                             \
    X(DDERR_TOOBIGHEIGHT, MakeDDResult(470))                                   \
    X(DDERR_TOOBIGSIZE, MakeDDResult(480))                                     \
    X(DDERR_TOOBIGWIDTH, MakeDDResult(490))                                    \
    X(DDERR_UNSUPPORTEDFORMAT, MakeDDResult(510))                              \
    X(DDERR_UNSUPPORTEDMASK, MakeDDResult(520))                                \
    X(DDERR_INVALIDSTREAM, MakeDDResult(521))                                  \
    X(DDERR_VERTICALBLANKINPROGRESS, MakeDDResult(537))                        \
    X(DDERR_WASSTILLDRAWING, MakeDDResult(540))                                \
    X(DDERR_DDSCAPSCOMPLEXREQUIRED, MakeDDResult(542))                         \
    X(DDERR_XALIGN, MakeDDResult(560))                                         \
    X(DDERR_INVALIDDIRECTDRAWGUID, MakeDDResult(561))                          \
    X(DDERR_DIRECTDRAWALREADYCREATED, MakeDDResult(562))                       \
    X(DDERR_NODIRECTDRAWHW, MakeDDResult(563))                                 \
    X(DDERR_PRIMARYSURFACEALREADYEXISTS, MakeDDResult(564))                    \
    X(DDERR_NOEMULATION, MakeDDResult(565))                                    \
    X(DDERR_REGIONTOOSMALL, MakeDDResult(566))                                 \
    X(DDERR_CLIPPERISUSINGHWND, MakeDDResult(567))                             \
    X(DDERR_NOCLIPPERATTACHED, MakeDDResult(568))                              \
    X(DDERR_NOHWND, MakeDDResult(569))                                         \
    X(DDERR_HWNDSUBCLASSED, MakeDDResult(570))                                 \
    X(DDERR_HWNDALREADYSET, MakeDDResult(571))                                 \
    X(DDERR_NOPALETTEATTACHED, MakeDDResult(572))                              \
    X(DDERR_NOPALETTEHW, MakeDDResult(573))                                    \
    X(DDERR_BLTFASTCANTCLIP, MakeDDResult(574))                                \
    X(DDERR_NOBLTHW, MakeDDResult(575))                                        \
    X(DDERR_NODDROPSHW, MakeDDResult(576))                                     \
    X(DDERR_OVERLAYNOTVISIBLE, MakeDDResult(577))                              \
    X(DDERR_NOOVERLAYDEST, MakeDDResult(578))                                  \
    X(DDERR_INVALIDPOSITION, MakeDDResult(579))                                \
    X(DDERR_NOTAOVERLAYSURFACE, MakeDDResult(580))                             \
    X(DDERR_EXCLUSIVEMODEALREADYSET, MakeDDResult(581))                        \
    X(DDERR_NOTFLIPPABLE, MakeDDResult(582))                                   \
    X(DDERR_CANTDUPLICATE, MakeDDResult(583))                                  \
    X(DDERR_NOTLOCKED, MakeDDResult(584))                                      \
    X(DDERR_CANTCREATEDC, MakeDDResult(585))                                   \
    X(DDERR_NODC, MakeDDResult(586))                                           \
    X(DDERR_WRONGMODE, MakeDDResult(587))                                      \
    X(DDERR_IMPLICITLYCREATED, MakeDDResult(588))                              \
    X(DDERR_NOTPALETTIZED, MakeDDResult(589))                                  \
    X(DDERR_UNSUPPORTEDMODE, MakeDDResult(590))                                \
    X(DDERR_NOMIPMAPHW, MakeDDResult(591))                                     \
    X(DDERR_INVALIDSURFACETYPE, MakeDDResult(592))                             \
    X(DDERR_NOOPTIMIZEHW, MakeDDResult(600))                                   \
    X(DDERR_NOTLOADED, MakeDDResult(601))                                      \
    X(DDERR_NOFOCUSWINDOW, MakeDDResult(602))                                  \
    X(DDERR_NOTONMIPMAPSUBLEVEL, MakeDDResult(603))                            \
    X(DDERR_DCALREADYCREATED, MakeDDResult(620))                               \
    X(DDERR_NONONLOCALVIDMEM, MakeDDResult(630))                               \
    X(DDERR_CANTPAGELOCK, MakeDDResult(640))                                   \
    X(DDERR_CANTPAGEUNLOCK, MakeDDResult(660))                                 \
    X(DDERR_NOTPAGELOCKED, MakeDDResult(680))                                  \
    X(DDERR_MOREDATA, MakeDDResult(690))                                       \
    X(DDERR_EXPIRED, MakeDDResult(691))                                        \
    X(DDERR_TESTFINISHED, MakeDDResult(692))                                   \
    X(DDERR_NEWMODE, MakeDDResult(693))                                        \
    X(DDERR_D3DNOTINITIALIZED, MakeDDResult(694))                              \
    X(DDERR_VIDEONOTACTIVE, MakeDDResult(695))                                 \
    X(DDERR_NOMONITORINFORMATION, MakeDDResult(696))                           \
    X(DDERR_NODRIVERSUPPORT, MakeDDResult(697))                                \
    X(DDERR_DEVICEDOESNTOWNSURFACE, MakeDDResult(699))                         \
    X(DDERR_UNSUPPORTED, MakeResult(0x80004001u))                              \
    X(DDERR_NOTINITIALIZED, MakeResult(0x800401F0u))                           \
    X(DDERR_INVALIDPARAMS, MakeResult(0x80070057u))                            \
    X(D3DERR_BADMAJORVERSION, MakeDDResult(700))                               \
    X(D3DERR_BADMINORVERSION, MakeDDResult(701))                               \
    X(D3DERR_INVALID_DEVICE, MakeDDResult(705))                                \
    X(D3DERR_INITFAILED, MakeDDResult(706))                                    \
    X(D3DERR_DEVICEAGGREGATED, MakeDDResult(707))                              \
    X(D3DERR_EXECUTE_CREATE_FAILED, MakeDDResult(710))                         \
    X(D3DERR_EXECUTE_DESTROY_FAILED, MakeDDResult(711))                        \
    X(D3DERR_EXECUTE_LOCK_FAILED, MakeDDResult(712))                           \
    X(D3DERR_EXECUTE_UNLOCK_FAILED, MakeDDResult(713))                         \
    X(D3DERR_EXECUTE_LOCKED, MakeDDResult(714))                                \
    X(D3DERR_EXECUTE_NOT_LOCKED, MakeDDResult(715))                            \
    X(D3DERR_EXECUTE_FAILED, MakeDDResult(716))                                \
    X(D3DERR_EXECUTE_CLIPPED_FAILED, MakeDDResult(717))                        \
    X(D3DERR_TEXTURE_NO_SUPPORT, MakeDDResult(720))                            \
    X(D3DERR_TEXTURE_CREATE_FAILED, MakeDDResult(721))                         \
    X(D3DERR_TEXTURE_DESTROY_FAILED, MakeDDResult(722))                        \
    X(D3DERR_TEXTURE_LOCK_FAILED, MakeDDResult(723))                           \
    X(D3DERR_TEXTURE_UNLOCK_FAILED, MakeDDResult(724))                         \
    X(D3DERR_TEXTURE_LOAD_FAILED, MakeDDResult(725))                           \
    X(D3DERR_TEXTURE_SWAP_FAILED, MakeDDResult(726))                           \
    X(D3DERR_TEXTURE_LOCKED, MakeDDResult(727))                                \
    X(D3DERR_TEXTURE_NOT_LOCKED, MakeDDResult(728))                            \
    X(D3DERR_TEXTURE_GETSURF_FAILED, MakeDDResult(729))                        \
    X(D3DERR_MATRIX_CREATE_FAILED, MakeDDResult(730))                          \
    X(D3DERR_MATRIX_DESTROY_FAILED, MakeDDResult(731))                         \
    X(D3DERR_MATRIX_SETDATA_FAILED, MakeDDResult(732))                         \
    X(D3DERR_MATRIX_GETDATA_FAILED, MakeDDResult(733))                         \
    X(D3DERR_SETVIEWPORTDATA_FAILED, MakeDDResult(734))                        \
    X(D3DERR_INVALIDCURRENTVIEWPORT, MakeDDResult(735))                        \
    X(D3DERR_INVALIDPRIMITIVETYPE, MakeDDResult(736))                          \
    X(D3DERR_INVALIDVERTEXTYPE, MakeDDResult(737))                             \
    X(D3DERR_TEXTURE_BADSIZE, MakeDDResult(738))                               \
    X(D3DERR_INVALIDRAMPTEXTURE, MakeDDResult(739))                            \
    X(D3DERR_MATERIAL_CREATE_FAILED, MakeDDResult(740))                        \
    X(D3DERR_MATERIAL_DESTROY_FAILED, MakeDDResult(741))                       \
    X(D3DERR_MATERIAL_SETDATA_FAILED, MakeDDResult(742))                       \
    X(D3DERR_MATERIAL_GETDATA_FAILED, MakeDDResult(743))                       \
    X(D3DERR_INVALIDPALETTE, MakeDDResult(744))                                \
    X(D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY, MakeDDResult(745))                      \
    X(D3DERR_ZBUFF_NEEDS_VIDEOMEMORY, MakeDDResult(746))                       \
    X(D3DERR_SURFACENOTINVIDMEM, MakeDDResult(747))                            \
    X(D3DERR_LIGHT_SET_FAILED, MakeDDResult(750))                              \
    X(D3DERR_LIGHTHASVIEWPORT, MakeDDResult(751))                              \
    X(D3DERR_LIGHTNOTINTHISVIEWPORT, MakeDDResult(752))                        \
    X(D3DERR_SCENE_IN_SCENE, MakeDDResult(760))                                \
    X(D3DERR_SCENE_NOT_IN_SCENE, MakeDDResult(761))                            \
    X(D3DERR_SCENE_BEGIN_FAILED, MakeDDResult(762))                            \
    X(D3DERR_SCENE_END_FAILED, MakeDDResult(763))                              \
    X(D3DERR_INBEGIN, MakeDDResult(770))                                       \
    X(D3DERR_NOTINBEGIN, MakeDDResult(771))                                    \
    X(D3DERR_NOVIEWPORTS, MakeDDResult(772))                                   \
    X(D3DERR_VIEWPORTDATANOTSET, MakeDDResult(773))                            \
    X(D3DERR_VIEWPORTHASNODEVICE, MakeDDResult(774))                           \
    X(D3DERR_NOCURRENTVIEWPORT, MakeDDResult(775))                             \
    X(D3DERR_INVALIDVERTEXFORMAT, MakeDDResult(2048))                          \
    X(D3DERR_COLORKEYATTACHED, MakeDDResult(2050))                             \
    X(D3DERR_VERTEXBUFFEROPTIMIZED, MakeDDResult(2060))                        \
    X(D3DERR_VBUF_CREATE_FAILED, MakeDDResult(2061))                           \
    X(D3DERR_VERTEXBUFFERLOCKED, MakeDDResult(2062))                           \
    X(D3DERR_VERTEXBUFFERUNLOCKFAILED, MakeDDResult(2063))                     \
    X(D3DERR_ZBUFFER_NOTPRESENT, MakeDDResult(2070))                           \
    X(D3DERR_STENCILBUFFER_NOTPRESENT, MakeDDResult(2071))                     \
    X(D3DERR_WRONGTEXTUREFORMAT, MakeDDResult(2072))                           \
    X(D3DERR_UNSUPPORTEDCOLOROPERATION, MakeDDResult(2073))                    \
    X(D3DERR_UNSUPPORTEDCOLORARG, MakeDDResult(2074))                          \
    X(D3DERR_UNSUPPORTEDALPHAOPERATION, MakeDDResult(2075))                    \
    X(D3DERR_UNSUPPORTEDALPHAARG, MakeDDResult(2076))                          \
    X(D3DERR_TOOMANYOPERATIONS, MakeDDResult(2077))                            \
    X(D3DERR_CONFLICTINGTEXTUREFILTER, MakeDDResult(2078))                     \
    X(D3DERR_UNSUPPORTEDFACTORVALUE, MakeDDResult(2079))                       \
    X(D3DERR_CONFLICTINGRENDERSTATE, MakeDDResult(2081))                       \
    X(D3DERR_UNSUPPORTEDTEXTUREFILTER, MakeDDResult(2082))                     \
    X(D3DERR_TOOMANYPRIMITIVES, MakeDDResult(2083))                            \
    X(D3DERR_INVALIDMATRIX, MakeDDResult(2084))                                \
    X(D3DERR_TOOMANYVERTICES, MakeDDResult(2085))                              \
    X(D3DERR_CONFLICTINGTEXTUREPALETTE, MakeDDResult(2086))                    \
    X(D3DERR_INVALIDSTATEBLOCK, MakeDDResult(2100))                            \
    X(D3DERR_INBEGINSTATEBLOCK, MakeDDResult(2101))                            \
    X(D3DERR_NOTINBEGINSTATEBLOCK, MakeDDResult(2102))                         \
    X(DSERR_ALLOCATED, MakeDSResult(10))                                       \
    X(DSERR_CONTROLUNAVAIL, MakeDSResult(30))                                  \
    X(DSERR_INVALIDCALL, MakeDSResult(50))                                     \
    X(DSERR_PRIOLEVELNEEDED, MakeDSResult(70))                                 \
    X(DSERR_BADFORMAT, MakeDSResult(100))                                      \
    X(DSERR_NODRIVER, MakeDSResult(120))                                       \
    X(DSERR_ALREADYINITIALIZED, MakeDSResult(130))                             \
    X(DSERR_BUFFERLOST, MakeDSResult(150))                                     \
    X(DSERR_OTHERAPPHASPRIO, MakeDSResult(160))                                \
    X(DSERR_UNINITIALIZED, MakeDSResult(170))                                  \
    X(DSERR_NOINTERFACE, MakeResult(0x80004002u))                              \
    X(DSERR_GENERIC, MakeResult(0x80004005u))                                  \
    X(DSERR_NOAGGREGATION, MakeResult(0x80040110u))                            \
    X(E_OUTOFMEMORY, MakeResult(0x8007000Eu))

// Turns one list entry into one definition: X(DDERR_EXCEPTION, MakeDDResult(55)) becomes an inline
// constexpr HRESULT named DDERR_EXCEPTION with the value 0x88760037. The semicolon belongs inside
// the macro because the list puts no separator between entries. The value is pasted as an
// expression and evaluated by the compiler, so the helpers must be constexpr and already defined.
#define GV_DX_DEFINE_RESULT(name, value) inline constexpr HRESULT name = value;
// Passes the macro by name; the list then applies it to every entry, so a new entry in the list
// gets its constant with no further edit. Repeating a name stops the build as a redefinition, but
// two names with the same value compile here without complaint, so a new number has to be checked
// against the list by hand. No semicolon follows, as each definition brings its own.
GV_DX_RESULT_LIST(GV_DX_DEFINE_RESULT)
#undef GV_DX_DEFINE_RESULT

// Not among the names the display reports: it shows this code in hexadecimal.
inline constexpr HRESULT DDERR_NOTFOUND = MakeDDResult(255);

// Aliases: the same code under the other interfaces' names.
inline constexpr HRESULT DDERR_GENERIC = DSERR_GENERIC;
// Initialised from the list's constant rather than from 0x8007000E again, so the two cannot drift
// apart. A search of the list by value finds E_OUTOFMEMORY, whichever of the names the failing
// code returned.
inline constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
// Equal to DDERR_OUTOFMEMORY as well, so one comparison covers running out of memory in either
// interface. DDERR_OUTOFVIDEOMEMORY is a different code, 0x8876017C, and does not match it.
inline constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
// The listed name is the DirectDraw one, so a DirectSound call that returns this value,
// 0x80070057, is found in the list as DDERR_INVALIDPARAMS. A DDERR_ prefix on a reported code
// therefore does not prove that DirectDraw produced it.
inline constexpr HRESULT DSERR_INVALIDPARAM = DDERR_INVALIDPARAMS;
// Has the value 0x80004001, made by MakeResult, so it lacks the 0x8878 upper half. Code that
// recognises DirectSound failures by that half would miss this one, as it would the other shared
// codes.
inline constexpr HRESULT DSERR_UNSUPPORTED = DDERR_UNSUPPORTED;
// Third name for 0x80004005, beside DSERR_GENERIC and DDERR_GENERIC. The list knows it as
// DSERR_GENERIC, so a plain E_FAIL from any source is found there under the DirectSound name.
inline constexpr HRESULT E_FAIL = DSERR_GENERIC;
// Not implemented and unsupported are one value here, 0x80004001, so a caller cannot tell which of
// the two was meant.
inline constexpr HRESULT E_NOTIMPL = DDERR_UNSUPPORTED;
// Takes its value from the DirectSound entry, 0x80004002, the only listed constant with that code.
// There is no DDERR_ alias for it.
inline constexpr HRESULT E_NOINTERFACE = DSERR_NOINTERFACE;
// Makes three names for 0x80070057, with DDERR_INVALIDPARAMS and DSERR_INVALIDPARAM. A further
// alias belongs here rather than in the list: as a list entry it would give the value a second
// reported name, and a switch generated from the list would not compile because of the repeated
// case.
inline constexpr HRESULT E_INVALIDARG = DDERR_INVALIDPARAMS;

} // namespace platform
