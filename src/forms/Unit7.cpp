#include "Unit7.h"

#include <core/Cp1251.h>
#include <core/Registry.h>

#include <memory>
#include <string>

TLogo* Logo = nullptr;

namespace {

// The splash picture, a 24-bit bitmap drawn at build time by tools/build/mklogo.
constexpr unsigned char kLogoBitmap[] = {
#include "LogoBitmap.inc"
};

void place(vcl::TLabel* label, int left, int top, const std::string& caption) {
    label->Left = left;
    label->Top = top;
    label->Height = 13;
    label->Caption = caption;
}

} // namespace

TLogo::TLogo() : vcl::TForm("Logo") {
    BorderStyle = vcl::bsNone;
    Caption = "Logo";
    Left = 322;
    Top = 149;
    ClientWidth = 396;
    ClientHeight = 177;
    Position = vcl::poDesktopCenter;

    // Created in stacking order: where two overlap, the later one is drawn on top.
    Panel1 = new vcl::TPanel(this, "Panel1");
    Panel1->SetBounds(0, 0, 393, 177);
    Panel1->BevelOuter = vcl::bvRaised;
    Panel1->Caption = "";
    Label1 = new vcl::TLabel(Panel1, "Label1");
    place(Label1, 32, 88, "UserName");
    Label2 = new vcl::TLabel(Panel1, "Label2");
    place(Label2, 32, 104, "Organisation");
    Label3 = new vcl::TLabel(Panel1, "Label3");
    place(Label3, 0, 64, "Правом обладать этой лабудой дано:");
    Image1 = new vcl::TImage(Panel1, "Image1");
    Image1->SetBounds(216, 16, 153, 145);
    Image1->LoadFromData(kLogoBitmap, sizeof kLogoBitmap);
    Image1->AccessibleName = "HTML";
    Label4 = new vcl::TLabel(Panel1, "Label4");
    place(Label4, 120, 32, "V 0.1");
    Label5 = new vcl::TLabel(Panel1, "Label5");
    place(Label5, 0, 136, "Программист:команда Тегоплёта");
    Label6 = new vcl::TLabel(Panel1, "Label6");
    place(Label6, 0, 156, "Сайт автора:tegoplet.example");
    Label7 = new vcl::TLabel(Panel1, "Label7");
    place(Label7, 96, 16, "Тегоплёт");

    // Counts from here, before FormCreate, and never stops.
    Timer1 = new vcl::TTimer(this, "Timer1");
    Timer1->Interval = 5000;
    Timer1->Enabled = true;
    Timer1->OnTimer = [this](vcl::TObject* Sender) { Timer1Timer(Sender); };

    OnCreate = [this](vcl::TObject* Sender) { FormCreate(Sender); };
}

void TLogo::FormCreate(vcl::TObject*) {
    // Owned, so that a value of the wrong type still closes the key.
    auto Reg = std::make_unique<core::TRegistry>();
    Reg->RootKey(HKEY_LOCAL_MACHINE);
    Reg->OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", false);
    Label1->Caption = core::cp1251::decodeToUtf8(Reg->ReadString("RegisteredOwner"));
    Label2->Caption = core::cp1251::decodeToUtf8(Reg->ReadString("RegisteredOrganization"));
}

void TLogo::Timer1Timer(vcl::TObject*) { Logo->Close(); }
