#pragma once

#include "Posix.h"
#include "Sha256.h"

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

// Folders of files worked on through descriptors, as the launcher works on the user's copy of
// the library: names are the system's bytes, a link is never followed, and no path is walked
// but name by name from a folder already open.
namespace core::treeops {

// Deeper folders are not walked; it keeps the descriptors held within bounds.
constexpr int kDepth = 128;
// A file read whole (a manifest, a list) larger than this is not read.
constexpr std::size_t kReadLimit = std::size_t(64) << 20;

// Ends a job; what() names the file (escaped as the manifest writes names) and the reason.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
std::string reason(int error);
[[noreturn]] void fail(const std::string& path, int error);

// Owned by the user the process runs as.
bool ours(const struct stat& st);

Fd openFolder(int at, const char* name);
// A regular file, opened to read without waiting (a named pipe never blocks the launcher);
// none, with errno, for anything else.
Fd openRegular(int at, const char* name);
// The names in a folder, "." and ".." left out, in byte order; nothing, with errno, where it
// cannot be listed.
std::optional<std::vector<std::string>> namesIn(int folder);
// The folder that holds path below root, opened name by name, never through a link; the
// last name in leaf. None, with errno, where a folder on the way is missing or a link.
Fd openParent(int root, const std::string& path, std::string& leaf);
std::optional<std::string> linkTarget(int folder, const char* name);

struct Hashed {
    int error = 0; // why the file could not be read
    std::string hash;
    std::uint64_t size = 0;
};
// The SHA-256 of a file's first atMost bytes, and how many there were.
Hashed hashOf(int fd, std::uint64_t atMost = UINT64_MAX);
Hashed hashOf(int folder, const std::string& name, std::uint64_t atMost = UINT64_MAX);
// A whole file of at most kReadLimit bytes; nothing, with errno, where it is missing
// (ENOENT), not a regular file, unreadable or larger.
std::optional<std::string> contentOf(int folder, const char* name);

// Writing that fails ends the job: Failure naming path.
void writeAll(int fd, const char* p, std::size_t size, const std::string& path);
// Copies what is left to read of in to out, adding it to sha where given; 0, or the error
// that reading met (a file that cannot be read is the caller's to handle).
int copyBytes(int in, int out, const std::string& outPath, Sha256* sha = nullptr);
// bytes as a new file name in folder, with mode.
void writeNew(int folder, const char* name, std::string_view bytes, mode_t mode,
              const std::string& path);

enum class Kind { File, Folder, Link, Other };
Kind kindOf(mode_t mode);

// One entry of a walked tree, as lstat saw it.
struct Node {
    std::string path; // below the walked folder
    Kind kind = Kind::Other;
    struct stat st {};
    int error = 0;      // why a file could not be read or a folder listed
    std::string hash;   // a file that could be read
    std::string target; // a link
};
// Every entry below folder, in pre-order, links never followed, files hashed; the names in
// skipAtTop are left out at the top. A folder deeper than kDepth is an entry that could not
// be listed (ELOOP). False, with errno, where folder itself cannot be listed.
bool walk(int folder, const std::string& prefix, const std::set<std::string>& skipAtTop,
          std::vector<Node>& out, int depth = 0);

// Removes name in parent and all below it where it is ours: a folder that another user owns,
// or one on another file system, stays, and links are removed, never followed. Folders the
// user made read-only are opened up first, since they are going. False, with errno, where
// something stays.
bool removeOurs(int parent, const char* name, dev_t device, int depth = 0);

// renameat that never replaces what is at to (EEXIST), also where the file system lacks
// RENAME_NOREPLACE: callers hold a lock that keeps other launchers away.
int renameNoReplace(int fromAt, const char* from, int toAt, const char* to);

} // namespace core::treeops
