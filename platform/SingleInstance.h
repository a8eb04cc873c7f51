#pragma once
// The single-instance guard of one folder (the game's saves): an exclusive lock on a file of
// the game's own in that folder, and a local socket whose abstract name comes from the
// folder's identity (device and inode, not its spelling), so every start on the same folder
// meets the same guards whatever runtime folder, environment or session it sees. The first
// instance holds both (or the socket alone where something not its own takes the lock's place)
// and listens on the socket; a later one finds either held by a process of the same user,
// sends its message and ends. Neither shape of the lock's place nor another user can make two
// instances run unguarded: without any guard, or with a lock file that cannot be made in a
// folder that takes files (the socket is one network namespace's), the start is refused
// (Unguarded). A folder of another user's gets no lock file, nor does a filesystem that refuses
// locks hold one, nor a folder that takes no new file (read-only): the socket alone guards
// there, as nothing of any game's is kept in the one and the last, and the other cannot do
// better. Another user's lock file in this user's folder is replaced when no game holds it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>

struct flock;

namespace platform {

// The call that takes and tests the guard's lock: fcntl(fd, F_OFD_SETLK or F_OFD_GETLK, lock).
// A filesystem that refuses locks cannot be made at will, so its tests put in a call that
// answers as one does; the previous call is returned.
using LockCall = int (*)(int fd, int command, struct flock* lock);
LockCall SetLockCall(LockCall call);

// Called, when set, between a start's first look at another user's lock file and its second
// (whether a game holds it), where another start may take the file back: tests run that start
// there. Never set by the program.
void SetBetweenLooksHook(void (*hook)());

class SingleInstance {
public:
    // Takes the guards of `folder` (made when missing) named after `name` (made safe as a
    // file name).
    SingleInstance(const std::string& name, const std::filesystem::path& folder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another process of this user (or another guard of this process) held a
    // guard already.
    bool AlreadyExisted() const { return m_alreadyExisted; }
    // True when no guard could be taken and none is held by this user: whether another
    // instance runs cannot be told. WhyUnguarded() says why in one line naming the lock.
    // So is a start whose lock file cannot be made or opened in a folder that takes files: the
    // socket alone does not reach across network namespaces.
    bool Unguarded() const { return !m_alreadyExisted && m_lockFd < 0 && m_listenFd < 0; }
    const std::string& WhyUnguarded() const { return m_whyUnguarded; }

    const std::string& LockPath() const { return m_lockPath; }
    const std::string& Folder() const { return m_folder; }
    // The socket's abstract name as tools show it ("@gravenmoor-…").
    std::string SocketName() const { return "@" + m_socketName; }

    // The process id of the instance holding a guard; 0 when it cannot be told.
    long HolderProcess() const;

    // Sends (wparam, lparam) to the instance holding the guard; false when none of this
    // user listens.
    bool Notify(uint32_t wparam, uint32_t lparam);
    // Takes one waiting message from a process of this user, if any, without blocking (the
    // holder only).
    bool Poll(uint32_t* wparam, uint32_t* lparam);

private:
    std::string TakeLockFile(int folderFd, const std::string& fileName);
    std::string TryLockFile(int folderFd, const std::string& fileName, bool* again);
    std::string TakeBack(int folderFd, const std::string& fileName, const struct stat& found, bool* again);
    std::string LockFile(int fd);
    void KeepLock(int fd);
    std::string TakeSocket();

    std::string m_folder;
    std::string m_lockPath;
    std::string m_socketName;
    int m_lockFd = -1;
    int m_listenFd = -1;
    long m_holder = 0;
    bool m_alreadyExisted = false;
    bool m_lockUnmade = false; // the lock file could not be made, opened or locked
    bool m_folderTakesNothing = false; // for the folder refuses new files (read-only, or it cannot be made)
    std::string m_whyUnguarded;
};

} // namespace platform
