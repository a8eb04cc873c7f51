/*
 * Packs files into group archives and reads an archive's directory back. MakeGroupArchive drives
 * the packing: it takes patterns from the group list, has ListFilesForPacking turn the accepted
 * ones into records, and hands the records to WriteGroupArchive, which sorts them, lays out the
 * directory and copies the contents. For reading, ReadGroupArchiveDirectory fetches the bytes and
 * ParseGroupArchiveDirectory checks and decodes them. Both directions share
 * ScrambleGroupDirectory, whose key depends on the archive's final size, so the writer must know
 * that size before it writes anything.
 */
#include "files/GrpArchive.h"

#include "base/ByteOrder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Utils.h"
#include "files/FileIndex.h"
#include "files/OsFile.h"
#include "platform/AtomicFile.h"
#include "platform/FileRead.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace fs = std::filesystem;

namespace {

// The scramble's fixed values; every archive reader and writer must agree on them.
constexpr uint32_t kScrambleAddend = 0x6D2B79F5u;
constexpr uint32_t kScrambleSeedModulus = 0xFFF1u;
constexpr int kScrambleKeyModulus = 251;

bool EqualNoCase(char a, char b)
{
    // std::toupper is undefined for negative values other than EOF, so name bytes above 127 must
    // go through unsigned char.
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// File-system masks as the packing lists use them: '*' any run, '?' any one character,
// letter case ignored; "*.*" matches every name, also one without a dot.
bool MatchPackMask(std::string_view mask, std::string_view name)
{
    // Taken literally the mask would demand a dot, and a name such as "README" would fail.
    if (mask == "*.*")
        return true;
    // On a mismatch the scan returns to the latest '*' and lets it take one character more;
    // earlier stars need no second look. With "*.grp" and "a.b.grp" the star first takes "a",
    // fails at 'b' against 'g', then grows to "a.b" and the rest matches.
    size_t m = 0, n = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && EqualNoCase(mask[m], name[n])))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over at the end match an empty run, so "a*" accepts "a".
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

// Compares names only, so records of one name count as equal and the stable sort keeps them in
// listing order.
bool SortsBefore(const GrpPackRecord& a, const GrpPackRecord& b) { return a.name < b.name; }

} // namespace

void ScrambleGroupDirectory(uint32_t archiveSize, uint8_t* bytes, size_t count)
{
    // The sum wraps in 32 bits before the modulus; an archive of 1000 bytes gives the seed 58300.
    // A reader that passes any size but the whole archive's will normally get garbage.
    platform::Rand15 rng((archiveSize + kScrambleAddend) % kScrambleSeedModulus);
    for (size_t i = 0; i < count; ++i)
        bytes[i] ^= uint8_t(rng.Next() % kScrambleKeyModulus);
}

bool ParseGroupArchiveDirectory(const uint8_t* data, size_t size, uint64_t archiveSize, std::vector<GrpDirEntry>& out,
                                std::string& error)
{
    out.clear();
    if (size < kGrpHeaderSize || archiveSize < kGrpHeaderSize) {
        error = "shorter than the archive header";
        return false;
    }
    if (LoadLE32(data) != kGrpMagic) {
        error = "not a group archive (wrong magic number)";
        return false;
    }
    // Past this check the size fits 32 bits, which the cast for the scramble seed below relies on.
    if (archiveSize > uint64_t(INT32_MAX)) {
        error = "larger than 2 GiB";
        return false;
    }
    uint32_t count = LoadLE32(data + 8);
    uint32_t dirSize = LoadLE32(data + 12);
    // Added in 64 bits, because a directory size near 4 GiB would wrap a 32-bit sum and slip past
    // the next check.
    uint64_t dataStart = kGrpHeaderSize + uint64_t(dirSize);
    if (dataStart > archiveSize || dataStart > size) {
        error = "the directory of " + std::to_string(dirSize) + " bytes runs past the end of the archive";
        return false;
    }
    // The shortest entry is 14 fixed bytes plus a one-byte name, so 10 members need at least 150
    // bytes. This also bounds the reserve below, which would otherwise trust a count taken
    // straight from the header.
    if (uint64_t(count) * (kGrpDirEntryFixedSize + 1) > dirSize) {
        error = std::to_string(count) + " members cannot fit a directory of " + std::to_string(dirSize) + " bytes";
        return false;
    }
    // Unscrambling works in place, so it is done on a copy and the caller's bytes stay as they
    // are.
    std::vector<uint8_t> dir(data + kGrpHeaderSize, data + dataStart);
    ScrambleGroupDirectory(uint32_t(archiveSize), dir.data(), dir.size());

    std::vector<GrpDirEntry> entries;
    entries.reserve(count);
    size_t pos = 0;
    for (uint32_t i = 0; i < count; ++i) {
        std::string where = "member " + std::to_string(i);
        // pos stays at or below dir.size() throughout the loop, so this subtraction cannot wrap.
        if (dir.size() - pos < 2) {
            error = where + " runs past the end of the directory";
            return false;
        }
        size_t len = LoadLE16(dir.data() + pos);
        pos += 2;
        // The 12 bytes are the offset, size and time stamp behind the name; checking them together
        // with the name covers all the loads below.
        if (len == 0 || dir.size() - pos < len + 12) {
            error = where + " runs past the end of the directory";
            return false;
        }
        GrpDirEntry e;
        e.name.assign(reinterpret_cast<const char*>(dir.data() + pos), len);
        pos += len;
        e.offset = LoadLE32(dir.data() + pos);
        e.size = LoadLE32(dir.data() + pos + 4);
        e.timeStamp = LoadLE32(dir.data() + pos + 8);
        pos += 12;
        if (e.name.find('\0') != std::string::npos) {
            error = where + " has a broken name";
            return false;
        }
        // A member must start behind the directory and end within the archive. The sum is made in
        // 64 bits so that a large offset plus size cannot wrap; an empty member may stand exactly
        // at the archive's end.
        if (e.offset < dataStart || uint64_t(e.offset) + e.size > archiveSize) {
            error = where + " (" + e.name + ") lies outside the archive's data";
            return false;
        }
        entries.push_back(std::move(e));
    }
    // The entries must use up the directory exactly; a remainder means that the count and the
    // directory size disagree.
    if (pos != dir.size()) {
        error = std::to_string(dir.size() - pos) + " directory bytes follow the last member";
        return false;
    }
    // Filled only after the last check, so a failure half way leaves the caller with an empty
    // list.
    out = std::move(entries);
    return true;
}

bool ReadGroupArchiveDirectory(const OsFile& file, std::vector<GrpDirEntry>& out, std::string& error)
{
    out.clear();
    uint64_t archiveSize = file.Size();
    uint8_t header[kGrpHeaderSize];
    if (file.ReadAt(0, header, sizeof header) != sizeof header) {
        error = "shorter than the archive header";
        return false;
    }
    uint64_t dirSize = LoadLE32(header + 12);
    // With the header alone the parser is bound to fail here, and it supplies the fitting error
    // text. Going through it now avoids allocating a buffer for a directory size that the archive
    // cannot hold.
    if (LoadLE32(header) != kGrpMagic || kGrpHeaderSize + dirSize > archiveSize)
        return ParseGroupArchiveDirectory(header, sizeof header, archiveSize, out, error);
    std::vector<uint8_t> bytes(kGrpHeaderSize + size_t(dirSize));
    if (file.ReadAt(0, bytes.data(), bytes.size()) != bytes.size()) {
        error = "the directory cannot be read";
        return false;
    }
    return ParseGroupArchiveDirectory(bytes.data(), bytes.size(), archiveSize, out, error);
}

namespace {

// Compares whole path parts, not characters: "/data/base2" is not inside "/data/base". It resolves
// no links or ".." itself, so both paths must be canonical already.
bool IsInside(const fs::path& path, const fs::path& folder)
{
    auto f = folder.begin();
    auto p = path.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue; // the trailing separator of a folder
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

} // namespace

void GrpReportPackProblem(GrpPackProblems* problems, const std::string& line)
{
    if (problems)
        problems->lines += line + "\n";
    else
        platform::LogWarning("Error: " + line + "\n");
}

void ListFilesForPacking(std::vector<GrpPackRecord>& listing, std::string_view pattern, bool recursive,
                         GrpPackProblems* problems)
{
    // Splits at the last backslash: "maps\*.dat" gives the folder part "maps\" and the mask
    // "*.dat". Without a backslash the base folder is searched.
    size_t slash = pattern.rfind('\\');
    std::string folderPart(slash == std::string_view::npos ? std::string_view() : pattern.substr(0, slash + 1));
    std::string mask(slash == std::string_view::npos ? pattern : pattern.substr(slash + 1));
    fs::path folder = folderPart.empty() ? ResolveFileIndexPath("") : ResolveFileIndexPath(folderPart);

    std::vector<std::pair<std::string, bool>> found;
    std::error_code ec;
    // A folder that cannot be opened sets ec and yields no names, so nothing is counted as matched
    // and MakeGroupArchive reports the pattern.
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!MatchPackMask(mask, name))
            continue;
        std::error_code tec;
        // is_directory follows links, hence the second test. A link to a folder is neither
        // descended into nor refused below, which keeps the recursion from running in circles.
        const bool folderHere = it->is_directory(tec) && !it->is_symlink(tec);
        if (problems && !folderHere)
            ++problems->matched;
        if (folderHere)
            found.emplace_back(std::move(name), true);
        else if (it->is_regular_file(tec))
            found.emplace_back(std::move(name), false);
        else if (!it->is_directory(tec)) {
            GrpReportPackProblem(problems, "file " + folderPart + name +
                                            " is not a regular file (a device, a FIFO or a broken link); not packed");
            if (problems)
                ++problems->refused;
        }
    }
    // Directory order is unspecified; sorting makes the listing, and with it the order of
    // otherwise equal records, repeatable.
    std::sort(found.begin(), found.end());
    std::error_code bec;
    const fs::path base = fs::weakly_canonical(ResolveFileIndexPath(""), bec);
    for (auto& [name, isDir] : found) {
        if (isDir)
            continue;
        struct stat st;
        fs::path p = folder / name;
        // stat follows links, so size and time are those of the target, whose bytes are what gets
        // packed. A file that vanished since the scan is passed over.
        if (::stat(p.c_str(), &st) != 0)
            continue;
        // A link may name a file anywhere; only what lies under the base folder is packed.
        std::error_code cec;
        const fs::path real = fs::canonical(p, cec);
        // If the base folder itself could not be resolved, no file can be shown to lie inside it,
        // so all are turned away.
        if (cec || bec || !IsInside(real, base)) {
            GrpReportPackProblem(problems, "file " + folderPart + name + " lies outside the base folder");
            continue;
        }
        GrpPackRecord r;
        r.name = FileIndexName(folderPart + name);
        r.size = uint32_t(uint64_t(st.st_size));
        r.timeStamp = FileIndexTimeStamp(st.st_mtim.tv_sec);
        r.diskPath = p;
        listing.push_back(std::move(r));
    }
    if (!recursive)
        return;
    // The mask goes along unchanged: "sound\*.*" with a sub-folder "fx" continues as
    // "sound\fx\*.*". Folders whose name starts with a dot are left out.
    for (auto& [name, isDir] : found)
        if (isDir && name[0] != '.')
            ListFilesForPacking(listing, folderPart + name + "\\" + mask, true, problems);
}

bool WriteGroupArchive(std::vector<GrpPackRecord> records, const fs::path& path, std::string& error)
{
    // Index order: by name, and of equal names the newest first.
    std::stable_sort(records.begin(), records.end(), SortsBefore);
    for (size_t i = 0; i < records.size();) {
        size_t j = i + 1;
        while (j < records.size() && records[j].name == records[i].name)
            ++j;
        // An insertion sort within one run of equal names. For old, newest, middle the second
        // record moves to the front, then the third passes the old one: newest, middle, old.
        // Duplicates are all kept in the archive.
        for (size_t a = i + 1; a < j; ++a)
            for (size_t b = a; b > i && IsNewerTimeStamp(records[b].timeStamp, records[b - 1].timeStamp); --b)
                std::swap(records[b], records[b - 1]);
        i = j;
    }

    uint64_t dirSize = 0, dataSize = 0;
    for (auto& r : records) {
        // The length is stored in 16 bits, and the parser rejects a length of zero.
        if (r.name.empty() || r.name.size() > 0xFFFF) {
            error = "the name " + r.name + " cannot be stored";
            return false;
        }
        dirSize += r.name.size() + kGrpDirEntryFixedSize;
        dataSize += r.size;
    }
    uint64_t total = kGrpHeaderSize + dirSize + dataSize;
    // The same limit as the parser's; it also guarantees that the 32-bit offsets below cannot
    // overflow.
    if (total > uint64_t(INT32_MAX)) {
        error = "the archive would be larger than 2 GiB";
        return false;
    }

    std::vector<uint8_t> head;
    AppendLE32(head, kGrpMagic);
    AppendLE32(head, kGrpVersion);
    AppendLE32(head, uint32_t(records.size()));
    AppendLE32(head, uint32_t(dirSize));
    // Members follow the directory without gaps. For "A" of 10 bytes and "BB" of 5 the directory
    // takes 15 + 16 = 31 bytes, so the offsets are 47 and 57 and the archive is 62 bytes long.
    uint32_t offset = uint32_t(kGrpHeaderSize + dirSize);
    for (auto& r : records) {
        head.push_back(uint8_t(r.name.size()));
        head.push_back(uint8_t(r.name.size() >> 8));
        head.insert(head.end(), r.name.begin(), r.name.end());
        AppendLE32(head, offset);
        AppendLE32(head, r.size);
        AppendLE32(head, r.timeStamp);
        offset += r.size;
    }
    // The header stays plain, since a reader needs its directory size first. The seed is the
    // planned total, so the finished file must have exactly that length; the copy loop below
    // enforces it.
    ScrambleGroupDirectory(uint32_t(total), head.data() + kGrpHeaderSize, size_t(dirSize));

    std::string tmp;
    FILE* out = platform::CreateTempBeside(path, tmp); // never through a planted link
    if (!out) {
        error = "cannot write " + path.string() + ": " + platform::LastWriteError(errno);
        return false;
    }
    // Its argument is built before the call, so the message still sees the errno of the failed
    // write and not one left by fclose or remove.
    auto fail = [&](const std::string& why) {
        std::fclose(out);
        std::error_code ec;
        fs::remove(tmp, ec);
        error = why;
        return false;
    };
    const auto writeFailure = [&] { return "cannot write " + path.string() + ": " + platform::LastWriteError(errno); };
    if (std::fwrite(head.data(), 1, head.size(), out) != head.size())
        return fail(writeFailure());
    std::vector<char> buffer(1 << 16);
    for (auto& r : records) {
        auto in = OsFile::OpenRead(r.diskPath);
        if (!in)
            return fail("file " + r.name + " can not be opened");
        uint64_t done = 0;
        while (done < r.size) {
            // Capped at the recorded size, so a file that grew cannot push later members off their
            // offsets. A file of 100000 bytes is asked for as 65536 and then 34464; short reads
            // just take more rounds.
            size_t want = size_t(std::min<uint64_t>(buffer.size(), r.size - done));
            size_t got = in->ReadAt(done, buffer.data(), want);
            if (got == 0)
                return fail("file " + r.name + " became shorter while it was packed");
            if (std::fwrite(buffer.data(), 1, got, out) != got)
                return fail(writeFailure());
            done += got;
        }
        // Growth does not show in the loop above, which stops at the recorded size.
        if (in->Size() != r.size)
            return fail("file " + r.name + " changed its size while it was packed");
    }
    // fflush hands the buffered bytes to the system and fsync puts them on disk. Both come before
    // the rename, or a crash could leave the final name on an incomplete archive.
    if (std::fflush(out) != 0 || ::fsync(fileno(out)) != 0)
        return fail(writeFailure());
    // The stream is gone even when fclose fails, so the fail helper, which would close it again,
    // must not be used here.
    if (std::fclose(out) != 0) {
        error = writeFailure();
        std::error_code ec;
        fs::remove(tmp, ec);
        return false;
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        error = "cannot replace " + path.string();
        return false;
    }
    return true;
}

namespace {

// A pattern with a ".." part, an absolute path or a drive names files beyond the data folder.
bool LeadsOutOfDataFolder(const std::string& pattern)
{
    if (pattern.empty() || pattern[0] == '\\' || pattern[0] == '/' || pattern.find(':') != std::string::npos)
        return true;
    size_t start = 0;
    while (start <= pattern.size()) {
        // Each part between separators is compared whole: "maps\..\x" is caught at its second
        // part, while "a..b" passes. Without a further separator the part runs to the end of the
        // pattern.
        const size_t end = std::min(pattern.find_first_of("\\/", start), pattern.size());
        if (pattern.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

bool MakeGroupArchive(const fs::path& outputFolder, GrpPackProblems* problems)
{
    // The group list is a short text of patterns: a device or a huge file under its name is
    // not one.
    constexpr uint64_t kMaxGroupListBytes = 1 << 20;
    const fs::path list = ResolveFileIndexPath("group.cfg");
    std::string text;
    if (const platform::FileReadResult r = platform::ReadRegularFile(list, text, kMaxGroupListBytes);
        r != platform::FileReadResult::Ok) {
        GrpReportPackProblem(problems, "cannot read the group list " + list.string() + ": " +
                                        platform::DescribeFileRead(r, kMaxGroupListBytes));
        return false;
    }
    GrpPackProblems own;
    // The counts are needed even when the caller wants no report, so a local struct stands in.
    // They are not reset here: a caller's struct should come with refused at 0, or the archive is
    // not written.
    GrpPackProblems* found = problems ? problems : &own;
    std::vector<GrpPackRecord> listing;
    std::istringstream cfg(text);
    std::string line;
    int patterns = 0, idle = 0;
    while (std::getline(cfg, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        Fw::CollapseWhitespace(line);
        if (line.empty())
            break;
        std::string pattern, second;
        Fw::GetNthWord(line, pattern, 0);
        // A second word starting with a small 'r' asks for sub-folders, as in "maps\*.* r".
        bool recursive = Fw::GetNthWord(line, second, 1) && !second.empty() && second[0] == 'r';
        ++patterns;
        // Every pattern names files below the data folder; one that names none is a mistake
        // in the list, and the archive would silently lack what it meant.
        if (LeadsOutOfDataFolder(pattern)) {
            GrpReportPackProblem(found, "the pattern \"" + pattern + "\" of " + list.string() +
                                            " leads out of the data folder; nothing packed for it");
            ++idle;
            continue;
        }
        // The counter runs on over all patterns, so only its change tells whether this one found
        // something. Refused files count too; they stop the run further down.
        const int before = found->matched;
        ListFilesForPacking(listing, pattern, recursive, found);
        if (found->matched == before) {
            GrpReportPackProblem(found, "the pattern \"" + pattern + "\" of " + list.string() + " matches no file");
            ++idle;
        }
    }
    // Without a caller's struct the collected lines go to the log now, ahead of the closing
    // message that says why nothing is written.
    if (!problems) {
        std::istringstream lines(own.lines);
        for (std::string l; std::getline(lines, l);)
            GrpReportPackProblem(nullptr, l);
    }
    // A single idle pattern is enough to stop, but only after the whole list was read, so one run
    // reports all such patterns.
    if (patterns == 0 || idle > 0) {
        GrpReportPackProblem(problems, "newgrp.grp is not written: " +
                                            (patterns == 0 ? "the group list " + list.string() +
                                                                 " names no pattern (it ends at its first empty line)"
                                                           : std::to_string(idle) + " pattern(s) name no file"));
        return false;
    }
    // An archive without a file the list names would ship a game that misses it.
    if (found->refused > 0) {
        GrpReportPackProblem(problems, "newgrp.grp is not written: " + std::to_string(found->refused) +
                                        " listed file(s) are not regular files");
        return false;
    }
    std::string error;
    if (!WriteGroupArchive(std::move(listing), outputFolder / "newgrp.grp", error)) {
        GrpReportPackProblem(problems, error);
        return false;
    }
    return true;
}
