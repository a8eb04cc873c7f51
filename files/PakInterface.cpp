/*
 * Passes stream-style calls on to the Grp functions and, separately, keeps a table of the records
 * inside mounted pak files. Mounting maps the file, then reads its directory back through Open and
 * Read, so both routes must reach it. Directory entries enter the table only once the whole
 * directory has been checked. Lookups upper-case the name just as mounting does. Nothing here
 * locks the table or the mappings; only the published instance pointer is atomic.
 */
#include "files/PakInterface.h"

#include "base/ByteOrder.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/StringCase.h"
#include "platform/Log.h"

namespace {

// A function-local static is initialised on first use, so a PakInterface built during static
// initialisation, as gPakInterface is, finds it ready.
std::atomic<PakInterface*>& Published()
{
    static std::atomic<PakInterface*> p{nullptr};
    return p;
}

bool ReadU32(PakInterface& pak, GrpFile* f, uint32_t& v)
{
    uint8_t b[4];
    if (pak.Read(b, 1, 4, f) != 4)
        return false;
    v = LoadLE32(b);
    return true;
}

} // namespace

PakInterface* gPakInterface = new (std::nothrow) PakInterface;

PakInterface* GetPakInterface() { return Published().load(); }

PakInterface::PakInterface()
{
    // The exchange needs an expected value it can overwrite; it succeeds only while nothing is
    // published, so a second instance leaves the first in place.
    PakInterface* none = nullptr;
    Published().compare_exchange_strong(none, this);
}

PakInterface::~PakInterface()
{
    // Withdraws the pointer only if it is this instance; destroying an unpublished one changes
    // nothing for GetPakInterface.
    PakInterface* self = this;
    Published().compare_exchange_strong(self, nullptr);
    for (auto& m : m_mappings) {
        if (m->view)
            ::munmap(const_cast<uint8_t*>(m->view), m->length);
        if (m->fd >= 0)
            ::close(m->fd);
    }
}

GrpFile* PakInterface::OpenWide(const char16_t*, const char16_t*) { return nullptr; }
GrpFile* PakInterface::Open(const char* name, const char*) { return name ? GrpOpen(name) : nullptr; }
int PakInterface::Close(GrpFile* file)
{
    GrpClose(file);
    return 0;
}
int PakInterface::Seek(GrpFile* file, int32_t offset, int origin) { return GrpSeek(file, offset, origin); }
int PakInterface::Tell(GrpFile* file) { return GrpTell(file); }

size_t PakInterface::Read(void* buffer, size_t elementSize, size_t count, GrpFile* file)
{
    // Dividing avoids overflow in the product, which must fit GrpRead's 32-bit count: with 4-byte
    // elements, 1073741823 pass and 1073741824 return 0.
    if (elementSize != 0 && count > UINT32_MAX / elementSize)
        return 0;
    return GrpRead(buffer, file, uint32_t(elementSize * count));
}

int PakInterface::GetChar(GrpFile* file)
{
    signed char c;
    if (GrpRead(&c, file, 1) != 1)
        return -1;
    return c;
}

int PakInterface::UngetChar(int, GrpFile*) { return 0; }
char* PakInterface::GetLine(char* buffer, int, GrpFile*) { return buffer; }
char16_t* PakInterface::GetLineWide(char16_t*, int, GrpFile*) { return nullptr; }
bool PakInterface::IsEof(GrpFile* file) { return !file || file->position == file->size; }
intptr_t PakInterface::FindFirst(const char*, PakFindData*) { return -1; }
bool PakInterface::FindNext(intptr_t, PakFindData*) { return false; }
bool PakInterface::EndFind(intptr_t) { return true; }

const PakTableEntry* PakInterface::FindPakEntry(std::string_view name) const
{
    auto it = m_table.find(StringToUpper(name));
    return it == m_table.end() ? nullptr : &it->second;
}

bool PakInterface::MountPakFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    size_t length = size_t(st.st_size);
    void* view = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    auto mapping = std::make_unique<PakFileMapping>();
    mapping->fd = fd;
    mapping->view = static_cast<const uint8_t*>(view);
    mapping->length = length;
    const PakFileMapping* m = mapping.get();
    // Table entries hold the raw pointer m. It stays valid as the vector grows, because only the
    // unique_ptr moves, not the mapping it owns.
    m_mappings.push_back(std::move(mapping));

    // The pak is listed under its own path too, covering the whole file, so it counts in
    // PakEntryCount.
    PakTableEntry self;
    self.mapping = m;
    self.name = path;
    self.offset = 0;
    self.size = uint32_t(length);
    m_table[StringToUpper(path)] = self;

    GrpFile* f = Open(path.c_str(), "rb");
    if (!f)
        return false;
    uint32_t magic = 0, version = 0;
    if (!ReadU32(*this, f, magic) || magic != kPakMagic || !ReadU32(*this, f, version) || version != kPakVersion) {
        platform::LogWarning("Pak file " + path + " is refused: wrong magic number or version\n");
        Close(f);
        return false;
    }

    // Records until the end flag; a directory that stops without it is taken as ended,
    // but a record cut off in the middle is not taken.
    std::map<std::string, PakTableEntry> records;
    uint64_t running = 0;
    for (;;) {
        uint8_t flags, len;
        if (Read(&flags, 1, 1, f) != 1 || (flags & 0x80))
            break;
        if (Read(&len, 1, 1, f) != 1)
            break;
        std::string name(len, '\0');
        uint32_t size;
        uint8_t time[8];
        if (Read(name.data(), 1, len, f) != len || !ReadU32(*this, f, size) || Read(time, 1, 8, f) != 8)
            break;
        PakTableEntry e;
        e.mapping = m;
        e.name = name;
        // The time is stored low byte first, so it is built from the last byte down: 01 02
        // followed by six zeros gives 0x0201.
        for (int i = 7; i >= 0; --i)
            e.fileTime = e.fileTime << 8 | time[i];
        // Data follows the directory in record order, so an offset is the sum of the earlier
        // sizes. It is relative until the directory's end is known: sizes 100 and 50 give 0 and
        // 100.
        e.offset = uint32_t(running);
        e.size = size;
        records[StringToUpper(name)] = e;
        running += size;
    }
    // Where reading stopped is where the data begins, so this must be taken before Close.
    uint64_t dataStart = uint64_t(Tell(f));
    uint64_t fileSize = uint64_t(GrpGetSize(f));
    Close(f);
    if (dataStart + running > fileSize || dataStart + running > length) {
        platform::LogWarning("Pak file " + path + " is refused: its directory runs past the end of the file\n");
        return false;
    }
    // With data starting at 60, relative offsets 0 and 100 become 60 and 160. A name already in
    // the table from an earlier pak is replaced.
    for (auto& [key, e] : records) {
        e.offset = uint32_t(e.offset + dataStart);
        m_table[key] = e;
    }
    return true;
}
