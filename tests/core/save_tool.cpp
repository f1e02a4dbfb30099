// A save, an append or the start-up restore of the file layer as a process of its own, so
// that the fault tests can kill it, limit it or run it as another user.
//   save_tool save PATH [named] [die-at-sync N]  < bytes
//     named: as where O_TMPFILE is missing; die-at-sync: killed at the Nth data sync
//   save_tool append PATH LINE
//   save_tool restore
// Exit 0, or 1 with the failure's message on standard output.
#include "core/Exceptions.h"
#include "core/FileOps.h"
#include "core/FileOpsTesting.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace {

int syncsLeft = 0;

int syncOrDie(int fd) {
    if (--syncsLeft == 0)
        ::raise(SIGKILL);
    return ::fdatasync(fd);
}

} // namespace

int main(int argc, char** argv) {
    // As the program does: a size limit is a failure to report, not the end.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string command = argc > 1 ? argv[1] : "";
    // Stand-ins for the whole run, as the options ask.
    std::optional<core::Seam<bool>::Replacement> named;
    std::optional<core::Seam<int (*)(int)>::Replacement> dying;
    try {
        if (command == "save" && argc >= 3) {
            for (int i = 3; i < argc; ++i) {
                const std::string option = argv[i];
                if (option == "named")
                    named.emplace(core::fs::testing::avoidTmpfile.replace(true));
                if (option == "die-at-sync" && i + 1 < argc) {
                    syncsLeft = std::atoi(argv[++i]);
                    dying.emplace(core::fs::testing::fdatasyncHook.replace(syncOrDie));
                }
            }
            std::string bytes((std::istreambuf_iterator<char>(std::cin)), {});
            core::fs::saveFile(argv[2], bytes);
        } else if (command == "append" && argc == 4) {
            core::fs::AppendFile f;
            f.open(argv[2]);
            f.writeLine("");
            f.writeLine(argv[3]);
            f.close();
        } else if (command == "restore") {
            core::fs::restoreInterruptedSaves();
        } else {
            std::cout << "usage: save_tool save PATH [named] | append PATH LINE | restore\n";
            return 2;
        }
    } catch (const core::Exception& e) {
        std::cout << e.message() << std::flush;
        return 1;
    }
    return 0;
}
