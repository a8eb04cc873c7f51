#pragma once
// The one way the game makes a folder for a user's own files (saves, settings, documents,
// the single-instance lock). A folder is made only for the user it
// would belong to: nothing is made below a folder of another uid, so a start as root with a
// user's HOME (as sudo keeps it) leaves that home as it was, and no owner is ever changed.
#include <filesystem>
#include <string>

namespace platform {

struct UserFolderResult {
    enum State {
        Ready,        // there (made now or before) and this user's
        OtherOwners,  // it, or the nearest folder above it that exists, is another uid's: nothing made
        Failed,       // cannot be made (a file in its way, a read-only parent, ...)
    };
    State state = Failed;
    // Empty when Ready; else why, fit for one line: "its folder /home/u is owned by uid 1000,
    // not by this user (uid 0)", "the folder /x/y cannot be made (Permission denied)".
    std::string why;
    bool Usable() const { return state == Ready; }
};

// Makes `folder` and every folder above it that is missing, when the folder exists and is
// this user's, or when the nearest folder above it that exists is this user's (or is shared
// as /tmp is: anyone's to make in, each entry its maker's).
UserFolderResult MakeUserFolder(const std::filesystem::path& folder);

// The same, and where the folder is another user's, one line (once a run for each folder):
// "The <what> <folder> is not used: <why>; <instead>".
UserFolderResult MakeUserFolder(const std::filesystem::path& folder, const std::string& what,
                                const std::string& instead);
// That line alone, for a result of MakeUserFolder(folder).
void SayOtherOwners(const std::filesystem::path& folder, const UserFolderResult& result, const std::string& what,
                    const std::string& instead);

// The owner check of MakeUserFolder alone, making nothing: "" when it would make or use the
// folder, else why not ("its folder ... is owned by uid ...").
std::string OtherOwnersFolder(const std::filesystem::path& folder);

// Why this user does not take `file` as its own settings: another user's file it may read
// ("is not read: owned by uid 0 (mode 644), not by this user (uid 1000)") or one it may not
// ("cannot be read: owned by uid 0 (mode 600), not by this user (uid 1000)", "cannot be read:
// Permission denied (mode 000)"). "" for a file of its own it may read, or no regular file.
std::string NotThisUsersFile(const std::filesystem::path& file);
// The same, told by its parts: whose file it is and whether this user may read it (both true
// for a file of its own it may read, or no regular file), and the line above.
struct ThisUsersFile {
    bool own = true;
    bool readable = true;
    std::string why;
};
ThisUsersFile CheckThisUsersFile(const std::filesystem::path& file);

// True when `file` is another user's that this one cannot read and lies in a folder of this
// user's own: what a start as root with this user's HOME left. Nothing in it is this user's
// to read, and kept it would keep every write of the settings out: a writer may replace it
// with a file of this user's.
bool IsUnreadableLeftover(const std::filesystem::path& file);

// A folder of this process alone (mode 0700, below the temporary folder) for what a run
// cannot keep where it belongs; made on first use, removed with all it holds when the
// process ends. Empty when none can be made.
std::filesystem::path RunOnlyFolder();

} // namespace platform
