// A save, an append or the start-up settling of the file layer as a process of its own, so
// that the fault tests can kill it, limit it or run it as another user.
//   save_tool save PATH [named] [die-at-sync N] [no-fallocate] [die-past SIZE]  < bytes
//     named: as where O_TMPFILE is missing; die-at-sync: killed at the Nth data sync;
//     no-fallocate: as a file system that cannot reserve room; die-past: killed by SIGXFSZ
//     when the file would grow past SIZE bytes, halfway through its new bytes
//   save_tool append PATH [LINE]    (without LINE, the line comes from standard input)
//   save_tool restore               (prints each notice for the user on a line of its own)
// Exit 0, or 1 with the failure's message on standard output.
#include "core/Exceptions.h"
#include "core/FileOps.h"
#include "core/FileOpsTesting.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int syncsLeft = 0;

int syncOrDie(int fd) {
    if (--syncsLeft == 0)
        ::raise(SIGKILL);
    return ::fdatasync(fd);
}

int noRoomReservation(int, int, off_t, off_t) {
    errno = EOPNOTSUPP;
    return -1;
}

// Claiming room is the last step before the new bytes go out: from there on, a file that
// would grow past the limit ends the process, as the signal does by default.
rlim_t diePast = 0;
int limitThenNoRoom(int fd, int mode, off_t offset, off_t length) {
    rlimit limit{diePast, RLIM_INFINITY}, noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
    return noRoomReservation(fd, mode, offset, length);
}

} // namespace

int main(int argc, char** argv) {
    // As the program does: a size limit is a failure to report, not the end.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string command = argc > 1 ? argv[1] : "";
    // Stand-ins for the whole run, as the options ask.
    std::optional<core::Seam<bool>::Replacement> named;
    std::optional<core::Seam<int (*)(int)>::Replacement> dying;
    std::optional<core::Seam<int (*)(int, int, off_t, off_t)>::Replacement> noRoom;
    try {
        if (command == "save" && argc >= 3) {
            for (int i = 3; i < argc; ++i) {
                const std::string option = argv[i];
                if (option == "named")
                    named.emplace(core::fs::testing::avoidTmpfile.replace(true));
                if (option == "no-fallocate")
                    noRoom.emplace(core::fs::testing::fallocateHook.replace(noRoomReservation));
                if (option == "die-at-sync" && i + 1 < argc) {
                    syncsLeft = std::atoi(argv[++i]);
                    dying.emplace(core::fs::testing::fdatasyncHook.replace(syncOrDie));
                }
                if (option == "die-past" && i + 1 < argc) {
                    diePast = std::strtoull(argv[++i], nullptr, 10);
                    noRoom.emplace(core::fs::testing::fallocateHook.replace(limitThenNoRoom));
                }
            }
            std::string bytes((std::istreambuf_iterator<char>(std::cin)), {});
            core::fs::saveFile(argv[2], bytes);
        } else if (command == "append" && (argc == 3 || argc == 4)) {
            const std::string line =
                argc == 4 ? std::string(argv[3])
                          : std::string(std::istreambuf_iterator<char>(std::cin), {});
            core::fs::AppendFile f;
            f.open(argv[2]);
            f.writeLine("");
            f.writeLine(line);
            f.close();
        } else if (command == "restore") {
            for (const std::string& notice : core::fs::restoreInterruptedSaves())
                std::cout << notice << '\n';
        } else {
            std::cout << "usage: save_tool save PATH [options] | append PATH [LINE] | restore\n";
            return 2;
        }
    } catch (const core::Exception& e) {
        std::cout << e.message() << std::flush;
        return 1;
    }
    return 0;
}
