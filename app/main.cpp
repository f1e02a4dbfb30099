#include <forms/Unit1.h>
#include <forms/Unit2.h>
#include <forms/Unit3.h>
#include <forms/Unit4.h>
#include <forms/Unit5.h>
#include <forms/Unit6.h>
#include <forms/Unit7.h>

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
    vcl::Application->CreateForm(Form1);
    vcl::Application->CreateForm(Form2);
    vcl::Application->CreateForm(Form4);
    vcl::Application->CreateForm(Form3);
    vcl::Application->CreateForm(Form5);
    vcl::Application->CreateForm(Form6);
    vcl::Application->CreateForm(Logo);
    vcl::Application->Run();
    return 0;
}
