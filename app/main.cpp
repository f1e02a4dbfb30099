#include <forms/Windows.h>

#include <vcl/Application.h>

#include <QApplication>

#include <csignal>

int main() {
    // A file-size limit must fail a save or an append like a full disk, not end the program
    // with the text unsaved.
    std::signal(SIGXFSZ, SIG_IGN);

    // No command line reaches the program: Qt gets the program's name alone.
    int argc = 1;
    char name[] = "tegoplet";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);

    vcl::TApplication application;
    vcl::Application->Initialize();
    CreateWindows();
    vcl::Application->Run();
    return 0;
}
