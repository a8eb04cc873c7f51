#pragma once
// Whether a folder tree read once is still as it was: the file index reads thousands of
// names at every start, and one process (a test run, a play-through's restarts) starts the
// game hundreds of times on data nobody touches.
//
// Each folder and file read is watched (inotify) before it is read, so any change after it
// (a name made, removed or renamed, a file written, its time or mode set) is seen at the
// next look, by any process. What a watch on its folder does not see is looked up again at
// each look instead: a name that is a link (its target may change elsewhere) and a file with
// a second name elsewhere (written through that name). A file whose times are kept is looked
// up at each look too, its times to the nanosecond: a write through a shared mapping sends
// no event but sets them. A filesystem whose changes may come from elsewhere (network, FUSE)
// or that cannot be watched spoils the tree: it is never "untouched", and the caller reads it
// again each time.
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

class TreeWatch {
public:
    // Not watching: nothing is opened and the tree is spoilt from the start (a read that will
    // not be kept).
    explicit TreeWatch(bool watching = true);
    ~TreeWatch();
    TreeWatch(const TreeWatch&) = delete;
    TreeWatch& operator=(const TreeWatch&) = delete;

    // Watches the folder or file open on `fd` (before it is read). False spoils the tree.
    bool Watch(int fd);
    // `path` (links followed) is looked up again at each look: what it is then must be what
    // `seen` (the caller's own look, null where it found nothing) shows: the same file or
    // folder, a file of the same size and whole-second time; a name that is neither, or
    // missing, must stay so.
    void LookAgain(const std::string& path, const struct stat* seen);
    // `path` must be at each look the file `seen` shows (the caller's look before it read the
    // file), of the same size and the same modification and change times to the nanosecond.
    void KeepTimes(const std::string& path, const struct stat& seen);
    // The tree cannot be kept (a warning to give at every read, a name of unknown kind).
    void Spoil() { m_spoilt = true; }
    bool Spoilt() const { return m_spoilt; }

    // True while nothing watched has changed since it was watched and every name looked up
    // again is as it was. Once false, stays false.
    bool Untouched();

private:
    struct Looked {
        std::string path;
        int kind = 0; // 0 neither or missing, 1 a regular file, 2 a folder
        int64_t size = 0;
        int64_t mtime = 0;
        dev_t dev = 0;
        ino_t ino = 0;
        bool exact = false; // the times below count too
        timespec modified{};
        timespec changed{};
    };
    static Looked From(const std::string& path, const struct stat* st, bool exact = false);
    static bool Same(const Looked& was, const Looked& now);

    int m_fd = -1;
    // A forked child shares the queue: what it read would be gone from the parent's.
    pid_t m_owner = 0;
    bool m_spoilt = false;
    std::vector<dev_t> m_localDevices; // filesystems found to report every change here
    std::vector<Looked> m_looked;
};
