// tegoplet-launcher, which the menu entry starts: brings the user's copy of the library into
// being or up to date (see core/LibraryCopy.h), then becomes the program, started in that
// copy with the arguments it was given. What it has to say goes to standard error.
#include <core/Folders.h>
#include <core/LibraryCopy.h>
#include <core/Manifest.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string me = "tegoplet-launcher";

void say(const std::string& sentence) {
    std::string line = me + ": " + sentence + "\n";
    for (std::size_t done = 0; done < line.size();) {
        ssize_t n = ::write(2, line.data() + done, line.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// The folder of the launcher's executable, links resolved: the program lies beside it, and the
// installed library is found from there, so an unpacked or relocated tree works as well as /usr.
std::string ownFolder() {
    const std::string exe = core::fs::executablePath();
    return exe.empty() ? std::string() : core::fs::folderOf(exe);
}

} // namespace

int main(int argc, char** argv) {
    (void)argc;
    if (argv[0] && argv[0][0])
        me = core::manifest::escape(core::fs::nameOf(argv[0]));
    // A size limit or a closed standard error must fail a step, not end the launcher before
    // the program is started.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    std::string bin = ownFolder();
    if (bin.empty()) {
        say("the folder of the launcher cannot be told");
        return 1;
    }
    std::string data = core::librarycopy::dataFolder();
    if (data.empty()) {
        say("neither XDG_DATA_HOME nor HOME is set");
        return 1;
    }
    core::librarycopy::Start start =
        core::librarycopy::prepare(core::fs::childPath(bin, TEGOPLET_LIBRARY_FROM_BINDIR), data);
    for (const std::string& note : start.notes)
        say(note);
    if (start.folder.empty())
        return 1;
    if (::chdir(start.folder.c_str()) != 0) {
        say("the library " + core::manifest::escape(start.folder) + " cannot be entered (" +
            std::strerror(errno) + ")");
        return 1;
    }

    std::string program = core::fs::childPath(bin, "tegoplet");
    std::signal(SIGXFSZ, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    argv[0] = program.data();
    ::execv(program.c_str(), argv);
    say("the program " + core::manifest::escape(program) + " cannot be started (" +
        std::strerror(errno) + ")");
    return 127;
}
