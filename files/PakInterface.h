#pragma once
// The framework's file-access interface in the manner of standard file streams, and
// PakInterface, which forwards it to the group file access so that framework code reads
// the same loose files and group archives as the game. It can also mount a pak file
// ("main.pak"): the file is mapped into memory and its directory kept in a table.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/GrpFile.h"

constexpr uint32_t kPakMagic = 0xBAC04AC0;
constexpr uint32_t kPakVersion = 0;

// What a file search would report; searches are not supported.
struct PakFindData {
    std::string fileName;
};

class PakInterfaceBase {
public:
    virtual ~PakInterfaceBase() = default;
    virtual GrpFile* OpenWide(const char16_t* name, const char16_t* mode) = 0;
    virtual GrpFile* Open(const char* name, const char* mode) = 0;
    virtual int Close(GrpFile* file) = 0;
    virtual int Seek(GrpFile* file, int32_t offset, int origin) = 0;
    virtual int Tell(GrpFile* file) = 0;
    virtual size_t Read(void* buffer, size_t elementSize, size_t count, GrpFile* file) = 0;
    virtual int GetChar(GrpFile* file) = 0;
    virtual int UngetChar(int c, GrpFile* file) = 0;
    virtual char* GetLine(char* buffer, int size, GrpFile* file) = 0;
    virtual char16_t* GetLineWide(char16_t* buffer, int size, GrpFile* file) = 0;
    virtual bool IsEof(GrpFile* file) = 0;
    virtual intptr_t FindFirst(const char* pattern, PakFindData* data) = 0;
    virtual bool FindNext(intptr_t handle, PakFindData* data) = 0;
    virtual bool EndFind(intptr_t handle) = 0;
};

// A pak file mapped read-only for the life of its PakInterface.
struct PakFileMapping {
    int fd = -1;
    const uint8_t* view = nullptr;
    size_t length = 0;
};

struct PakTableEntry {
    const PakFileMapping* mapping = nullptr;
    std::string name;
    uint64_t fileTime = 0;
    uint32_t offset = 0; // from the pak file's first byte
    uint32_t size = 0;
};

class PakInterface final : public PakInterfaceBase {
public:
    // Publishes itself as the process's instance when none is published yet.
    PakInterface();
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    GrpFile* OpenWide(const char16_t* name, const char16_t* mode) override;
    GrpFile* Open(const char* name, const char* mode) override;
    int Close(GrpFile* file) override;
    int Seek(GrpFile* file, int32_t offset, int origin) override;
    int Tell(GrpFile* file) override;
    // Returns the bytes delivered, not the elements.
    size_t Read(void* buffer, size_t elementSize, size_t count, GrpFile* file) override;
    // The next byte sign-extended, or -1 at the end of the file.
    int GetChar(GrpFile* file) override;
    int UngetChar(int c, GrpFile* file) override;
    char* GetLine(char* buffer, int size, GrpFile* file) override;
    char16_t* GetLineWide(char16_t* buffer, int size, GrpFile* file) override;
    bool IsEof(GrpFile* file) override;
    intptr_t FindFirst(const char* pattern, PakFindData* data) override;
    bool FindNext(intptr_t handle, PakFindData* data) override;
    bool EndFind(intptr_t handle) override;

    // Maps the pak file at path (relative to the working directory) and reads its
    // directory, which must also be reachable through the file index. False when the file
    // is missing, cannot be mapped, is not indexed, or its header or directory is wrong.
    bool MountPakFile(const std::string& path);
    bool AddPakFile(const std::string& path) { return MountPakFile(path); }

    // The table entry of a name (any letter case), or null.
    const PakTableEntry* FindPakEntry(std::string_view name) const;
    size_t PakEntryCount() const { return m_table.size(); }

private:
    std::vector<std::unique_ptr<PakFileMapping>> m_mappings;
    std::map<std::string, PakTableEntry> m_table;
};

// The process's published instance, or null when none has been created.
PakInterface* GetPakInterface();

// The instance created before the program starts (null when memory ran out); never destroyed.
extern PakInterface* gPakInterface;
