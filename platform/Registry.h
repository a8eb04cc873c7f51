#pragma once
// The per-user registry: keys under HKEY_CURRENT_USER with typed values, kept in one file
// (platform::ConfigFolder() / "registry.dat", or $GV_REGISTRY_FILE) that is rewritten
// atomically after every change. Key and value names match without regard to case.
#include <cstdint>
#include <string>

namespace platform {

using RegResult = long;
constexpr RegResult ERROR_SUCCESS = 0;
constexpr RegResult ERROR_FILE_NOT_FOUND = 2;
constexpr RegResult ERROR_ACCESS_DENIED = 5;
constexpr RegResult ERROR_INVALID_HANDLE = 6;
constexpr RegResult ERROR_WRITE_FAULT = 29;
constexpr RegResult ERROR_INVALID_PARAMETER = 87;
constexpr RegResult ERROR_MORE_DATA = 234;

constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_WRITE = 0x20006;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;
constexpr uint32_t REG_OPTION_NON_VOLATILE = 0;

constexpr uint32_t REG_CREATED_NEW_KEY = 1;
constexpr uint32_t REG_OPENED_EXISTING_KEY = 2;

// An open key: the root's path plus the sub-key path, and the access it was opened with.
struct RegKey;
using HKEY = RegKey*;
extern const HKEY HKEY_CURRENT_USER;

RegResult RegOpenKeyEx(HKEY root, const std::string& subKey, uint32_t options, uint32_t access, HKEY* result);
RegResult RegCreateKeyEx(HKEY root, const std::string& subKey, const std::string& keyClass, uint32_t options,
                         uint32_t access, HKEY* result, uint32_t* disposition);
// REG_SZ data is stored as given (with its terminator when the caller includes it).
RegResult RegSetValueEx(HKEY key, const std::string& name, uint32_t type, const uint8_t* data, uint32_t length);
// `length` in: the buffer's capacity; out: the bytes stored (or needed, with ERROR_MORE_DATA).
// A null data pointer asks only for type and length.
RegResult RegQueryValueEx(HKEY key, const std::string& name, uint32_t* type, uint8_t* data, uint32_t* length);
RegResult RegDeleteValue(HKEY key, const std::string& name);
RegResult RegDeleteKey(HKEY root, const std::string& subKey);
RegResult RegCloseKey(HKEY key);

// Tests: make every change fail as a full disk would, or forget the loaded store.
void RegistryFailWrites(bool fail);
void RegistryReload();

} // namespace platform
