#include "Unit4.h"

#include "Unit1.h"

#include <core/LibraryPaths.h>

#include <string>

TForm4* Form4 = nullptr;

TForm4::TForm4() : vcl::TForm("Form4") {
    Caption = "Помощь";
    Left = 192;
    Top = 133;
    Width = 487;
    Height = 282;

    Memo1 = new vcl::TMemo(this, "Memo1");
    Memo1->Align = vcl::alClient;
    Memo1->ScrollBars = vcl::ssBoth;
    Memo1->Lines->Text = "\r\n";
    Memo1->AccessibleName = "Текст помощи";

    OnCreate = [this](vcl::TObject* Sender) { FormCreate(Sender); };
}

void TForm4::FormCreate(vcl::TObject*) {
    Memo1->Lines->LoadFromFile(core::lib::helpPath(Form1->baseDirectory()));
}
