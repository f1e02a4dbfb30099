#include "Exceptions.h"
#include "FileOps.h"
#include "FileOpsTesting.h"
#include "Records.h"
#include "Resolver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core::fs {

namespace testing {
constinit Seam<int (*)(int)> closeHook{::close};
} // namespace testing

using namespace detail;

namespace {

// Windows error codes of an append, for the Linux errno behind the failure. The resolver
// settles some before any call: a refused name 123 (ERROR_INVALID_NAME), a path of more
// than 259 characters 3, a missing folder 3, a missing file 2; a read-only file, a folder or
// anything but a regular file is 5, and a lock held by another instance is 32.
struct ErrnoCode {
    int linuxErrno;
    int windowsCode;
};
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, 2},       // ERROR_FILE_NOT_FOUND
    {ENOTDIR, 3},      // ERROR_PATH_NOT_FOUND
    {ENAMETOOLONG, 3}, // ERROR_PATH_NOT_FOUND
    {ELOOP, 3},        // ERROR_PATH_NOT_FOUND: the links go round
    {EMFILE, 4},       // ERROR_TOO_MANY_OPEN_FILES
    {ENFILE, 4},       // ERROR_TOO_MANY_OPEN_FILES
    {EACCES, 5},       // ERROR_ACCESS_DENIED
    {EPERM, 5},        // ERROR_ACCESS_DENIED
    {EISDIR, 5},       // ERROR_ACCESS_DENIED: the path names a folder
    {EROFS, 5},        // ERROR_ACCESS_DENIED: read-only file system
    {EBADF, 6},        // ERROR_INVALID_HANDLE
    {ENOMEM, 8},       // ERROR_NOT_ENOUGH_MEMORY
    {EAGAIN, 32},      // ERROR_SHARING_VIOLATION
    {ETXTBSY, 32},     // ERROR_SHARING_VIOLATION
    {EBUSY, 32},       // ERROR_SHARING_VIOLATION
    {EEXIST, 80},      // ERROR_FILE_EXISTS
    {EINVAL, 87},      // ERROR_INVALID_PARAMETER
    {EPIPE, 109},      // ERROR_BROKEN_PIPE
    {ENOSPC, 112},     // ERROR_DISK_FULL
    {EDQUOT, 112},     // ERROR_DISK_FULL
    {EFBIG, 112},      // ERROR_DISK_FULL: past the largest file allowed
    {EIO, 1117},       // ERROR_IO_DEVICE
};
constexpr int kOtherErrno = 31;       // ERROR_GEN_FAILURE, for every errno not above
constexpr int kInvalidName = 123;     // ERROR_INVALID_NAME
constexpr int kPathNotFound = 3;      // ERROR_PATH_NOT_FOUND
constexpr int kFileNotFound = 2;      // ERROR_FILE_NOT_FOUND
constexpr int kAccessDenied = 5;      // ERROR_ACCESS_DENIED
constexpr int kSharingViolation = 32; // ERROR_SHARING_VIOLATION
constexpr int kFileNotOpen = 103;     // Pascal's "file not open", for a call out of order

} // namespace

int windowsErrorCode(int linuxErrno) {
    for (const ErrnoCode& e : kErrnoCodes)
        if (e.linuxErrno == linuxErrno)
            return e.windowsCode;
    return kOtherErrno;
}

// The record of the append under way: the file's length before it, and every byte it adds,
// written down before any of them can reach the file.
struct AppendFile::Journal {
    explicit Journal(StateFolder folder) : state(std::move(folder)), file(state, "append") {}
    StateFolder state;
    detail::Journal file;
    Record record;
};

AppendFile::AppendFile() = default;

AppendFile::~AppendFile() {
    // Left without a close: what went out of an entry that was not finished is taken back.
    if (fd_)
        cutBack(fd_.get());
}

void AppendFile::open(std::string_view path) {
    if (fd_)
        close();
    const Resolved found = resolve(path);
    switch (found.status) {
    case Lookup::Found:
        break;
    case Lookup::MissingFile:
        fail(kFileNotFound);
    case Lookup::MissingFolder:
    case Lookup::TooLong:
        fail(kPathNotFound);
    case Lookup::Refused:
        fail(kInvalidName);
    case Lookup::Unlisted:
        fail(windowsErrorCode(found.error));
    }
    // A link that another user left in a folder open to all is not followed.
    const std::optional<std::string> target = followLinks(found.native);
    // Checked by the bits as well as by access(), so a read-only file stays so for root.
    if (!target || isReadOnly(*target))
        fail(kAccessDenied);
    StateFolder state = StateFolder::open(true);
    if (state.status() == StateFolder::Status::Failed &&
        (state.error() == EMFILE || state.error() == ENFILE || state.error() == ENOMEM))
        fail(windowsErrorCode(state.error()));
    if (!state.ready())
        state.fail();
    // A killed append to this file, or any other, is cut back before this one starts.
    settleRecords(state, false, nullptr);
    // O_APPEND: whatever happens, bytes only ever go after the last one.
    fd_.reset(::open(target->c_str(),
                     O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!fd_)
        fail(windowsErrorCode(errno));
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode))
        fail(kAccessDenied);
    if (lockWhole(fd_.get(), F_WRLCK) == LockResult::HeldByAnother)
        fail(kSharingViolation);
    off_t end = ::lseek(fd_.get(), 0, SEEK_END);
    if (end < 0)
        fail(windowsErrorCode(errno));
    lengthAtOpen_ = end;
    buffered_ = 0;
    journal_ = std::make_unique<Journal>(std::move(state));
    Record& r = journal_->record;
    r.kind = Record::Kind::Append;
    r.target = *target;
    r.targetExisted = true;
    r.targetId = identityOf(st);
    r.length = end;
    if (!journal_->file.write(r))
        fail(windowsErrorCode(errno));
}

void AppendFile::writeLine(std::string_view text) {
    if (!fd_)
        fail(kFileNotOpen);
    // Written down before any byte of the line can go out, so that a kill halfway through is
    // cut back to whole entries.
    std::string& entry = journal_->record.entry;
    const std::size_t before = entry.size();
    entry.append(text).append("\r\n");
    if (!journal_->file.write(journal_->record)) {
        const int code = windowsErrorCode(errno);
        entry.resize(before);
        abandon(code);
    }
    put(text);
    put("\r\n");
}

void AppendFile::close() {
    if (!fd_)
        fail(kFileNotOpen);
    flush();
    // On the disk before its record goes: a power cut after this keeps the whole entry.
    if (testing::fdatasyncHook(fd_.get()) != 0)
        abandon(windowsErrorCode(errno));
    // A second descriptor keeps the file, and its lock, so that a failed close can still cut
    // the file back.
    Fd spare(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
    if (testing::closeHook(fd_.release()) != 0) {
        int code = windowsErrorCode(errno);
        if (spare)
            cutBack(spare.get());
        journal_.reset();
        throw EInOutError(code);
    }
    journal_.reset();
}

void AppendFile::put(std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t n = std::min(kBufferSize - buffered_, bytes.size());
        std::memcpy(buffer_ + buffered_, bytes.data(), n);
        buffered_ += n;
        bytes.remove_prefix(n);
        if (buffered_ == kBufferSize)
            flush();
    }
}

void AppendFile::flush() {
    std::string_view pending(buffer_, buffered_);
    buffered_ = 0;
    if (!writeAll(fd_.get(), pending))
        // Half a line must not stay behind in a list file.
        abandon(windowsErrorCode(errno));
}

// Takes the file back to its length before the append; where that fails, the record stays
// for the next start or append to do it.
void AppendFile::cutBack(int fd) noexcept {
    if (journal_ && (::ftruncate(fd, static_cast<off_t>(lengthAtOpen_)) != 0 ||
                     testing::fdatasyncHook(fd) != 0))
        journal_->file.keep();
    journal_.reset();
}

void AppendFile::abandon(int code) {
    if (fd_)
        cutBack(fd_.get());
    fail(code);
}

void AppendFile::fail(int code) {
    fd_.reset();
    journal_.reset();
    buffered_ = 0;
    throw EInOutError(code);
}

} // namespace core::fs
