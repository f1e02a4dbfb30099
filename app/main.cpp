#include <forms/Windows.h>

#include <vcl/Application.h>

#include <QApplication>

int main() {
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
