#pragma once

#include "Folders.h"
#include "Posix.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

// What the parts of the file layer (reading, saving, appending, settling what a killed run
// left) share; not for the rest of the program.
namespace core::fs::detail {

enum class LockResult { Taken, HeldByAnother, Unavailable };

// An open-file-description lock: it belongs to the open file, not the process, so two opens
// in one process conflict too.
LockResult lockDescription(int fd, short type);
// The same, and a flock() lock beside it for programs that lock that way.
LockResult lockWhole(int fd, short type);

// False with errno set when the file takes no more; a write that makes no progress counts
// as a full disk.
bool writeAll(int fd, std::string_view bytes);
bool pwriteAll(int fd, std::string_view bytes, off_t at);
// Exactly length bytes from offset at, or false (a file shorter than that included).
bool preadAll(int fd, char* out, std::size_t length, off_t at);
// Copies length bytes from one file to another, each from its own offset.
bool copyBytes(int from, off_t fromAt, int to, off_t toAt, off_t length);

// Sixteen hex digits from the kernel's random source: no other process can guess the name
// a save is about to use.
std::string randomTag();

// The pieces that a write in place is checked by after a kill: 4096 bytes each.
inline constexpr std::size_t kPageSize = 4096;
// A 64-bit digest of one piece; not for an adversary, only to tell the bytes a killed write
// meant to put there from any others.
std::uint64_t pageHash(std::string_view bytes);

// Who a file is and what state it was in, as fstat tells it.
struct Identity {
    unsigned long long device = 0, inode = 0;
    long long size = 0;
    long long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    unsigned mode = 0;
    unsigned long long owner = 0;
    unsigned links = 0;
};
Identity identityOf(const struct stat& st);
inline bool sameFile(const Identity& a, const struct stat& st) {
    return a.device == static_cast<unsigned long long>(st.st_dev) &&
           a.inode == static_cast<unsigned long long>(st.st_ino);
}

// Whether name in folder is the file fd has open, after a lock was taken on it: a run that
// ended in between has removed or renamed what was opened.
bool stillNamed(int folder, const std::string& name, int fd, struct stat* st);

// A file created under a fresh name in folder, locked before anything else can take it for
// something a killed run left: the name is checked again once the lock is held.
Fd createLocked(int folder, const std::string& name, int flags, mode_t mode);

// Opens the folder that holds path, never through a link in its last name.
Fd openFolderOf(const std::string& path);

// The absolute path with every link in it replaced by what it names, as the system would
// follow them, but by the rule that protects a sticky folder open to all (as /tmp is): a link
// there is followed only for its owner, or where the folder's owner made it. The program
// finds its files itself, so the system's own guard of such links never sees them. Nothing
// when a link is refused or the links go round; a last name that does not exist stays as it
// is.
std::optional<std::string> followLinks(const std::string& native);

// A file is read-only when it has no write permission bit or the process may not write it;
// the first test holds for root too.
bool isReadOnly(const std::string& nativePath);

} // namespace core::fs::detail
