#pragma once
// Our JPEG-2000 codec library, built on OpenJPEG. The image reader reaches it the way it
// would reach an external library: a module handle and functions found by their exported
// names, called with the contract below.
#include <string>
#include <utility>
#include <vector>

namespace ImageLib {

// Stream callbacks handed to OpenCustom, in this order.
struct J2kCallbacks {
    int (*seek)(void* user, int offsetFromStart); // returns the new position (clamped)
    int (*read)(void* buffer, int size, void* user); // returns the bytes delivered
    void (*close)(void* user);
};

using J2kGetVersionFn = int (*)();
using J2kOpenCustomFn = void* (*)(void* user, const J2kCallbacks* callbacks);
using J2kOpenFileFn = void* (*)(const char* path);
using J2kCloseFn = void (*)(void* decoder);
// 0 on success; the last value is the number of components.
using J2kGetInfoFn = int (*)(void* decoder, int* width, int* height, int* components);
using J2kGetResolutionDimensionsFn = int (*)(void* decoder, int resolution, int* width, int* height);
// Decodes into *buffer (*size bytes, rows *pitch bytes apart); options "bpp=4,rl=N": 4 bytes
// per pixel (blue, green, red, alpha in memory), resolution level N (0 is full size).
// 0 on success.
using J2kDecodeFn = int (*)(void* decoder, unsigned char** buffer, int* size, const char* options, int* pitch);
using J2kGetLastErrorFn = int (*)();
using J2kGetErrorStrFn = const char* (*)(int code);

constexpr int kJ2kVersion = 0x200500;

// A loaded module: its exported functions by name.
struct J2kModule {
    std::vector<std::pair<std::string, void*>> exports;
};

// Loads the codec library by its file name ("j2k-codec.dll"); null for any other name.
J2kModule* J2kLoadLibrary(const char* name);
void* J2kGetProcAddress(J2kModule* module, const char* name);
void J2kFreeLibrary(J2kModule* module);

// The module the application frame loaded at start (null when absent); the reader owns it
// from then on (freeing one set before) and looks its functions up on first use.
void SetJ2KLibrary(J2kModule* module);
J2kModule* GetJ2KLibrary();

} // namespace ImageLib
