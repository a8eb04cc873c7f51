#pragma once
// Replacing a file without ever leaving a half-written one under its name.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Every writer here replaces only a regular file or writes a new name: a FIFO, a device, a
// socket, a folder or a link of any kind (to a file, to one of those, to nothing) under
// `target` is refused and left as it is (errno EPERM; LastWriteError says why). A link is not
// followed: where it leads is its maker's choice, not the writer's (a user's link in the
// user's folder must not lead root's write into another user's folder).

// Writes `bytes` to a fresh temporary file beside `target` ("<target>.tmp<pid>-<n>", created
// exclusively, so a link planted under that name is never written through), after removing
// the stale temporaries of `target` (RemoveStaleTempFiles), checks every
// write, the flush to disk and the close, and only then renames it over `target`. On any
// failure the temporary file is removed, `target` is left as it was and errno tells why.
// `mode` is filtered by the umask. The file put in place of another keeps that one's owner,
// group and mode; where a user cannot keep the group (root's file in the user's folder) the
// group gets no more than the others may. One that root makes in a folder of another user's is
// that user's. Where root cannot give the file its owner (a filesystem that maps root to
// nobody) the write is refused.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode = 0666);

// The same for a copy of the regular file `original` (a copy kept before it is changed): the
// copy takes the owner, group and mode `original` has, as the file put in its place would.
bool WriteCopyAtomically(const std::filesystem::path& target, std::string_view bytes,
                         const std::filesystem::path& original);

// Opens a fresh temporary file beside `target` for writing in the same way (exclusive, named
// "<target>.tmp<pid>-<n>", stale temporaries removed first); its name goes to `tempPath`. Null when none can be created.
std::FILE* CreateTempBeside(const std::filesystem::path& target, std::string& tempPath, unsigned mode = 0666);

// Why `target` may not be written over: "it is a FIFO", "it is a link to a file", "it is a
// link to a device", "it is a folder" ...; "" for a new name or a regular file. The answer is also what LastWriteError
// gives until the next write or check on this thread.
std::string DescribeWriteTarget(const std::filesystem::path& target);

// Opens `target` to append to it, for the lists a program adds lines to while it runs: only
// a regular file or a new name; a FIFO, a device, a folder or a link of any kind under the
// name is refused (appending would write through it), errno EPERM and LastWriteError says
// why. Opening never waits for a reader. The descriptor (close-on-exec), or -1.
int OpenForAppending(const std::filesystem::path& target, unsigned mode = 0666);

// Writes all of `bytes` to `fd`, as many writes as it takes; false with errno on a failure.
bool WriteAll(int fd, std::string_view bytes);

// Why the last write of this thread failed: its refusal of the target, else strerror(error).
std::string LastWriteError(int error);

// Refuses from now on every write of these writers (and OpenForAppending) of a file directly
// in `folder`, a folder of another user's that this run reads but keeps nothing in:
// LastWriteError gives `why`.
void KeepNothingIn(const std::filesystem::path& folder, const std::string& why);

// Where a write of a user's own file goes: `target` itself, or, where `target` is a link this
// user owns to a regular file this user owns (as dotfile managers make them; one step, not a
// chain), the file it points to, to be written beside it and renamed over it as any file, the
// link kept. Any other link is `target` itself, refused by the writers as before: root never
// writes through a user's link, nor a user through another's. For the saves and settings.
std::filesystem::path FollowOwnLink(const std::filesystem::path& target);

// Removes the temporary files of WriteFileAtomically for `target` whose writing process no
// longer runs (a write killed before its rename).
void RemoveStaleTempFiles(const std::filesystem::path& target);

} // namespace platform
