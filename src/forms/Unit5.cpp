#include "Unit5.h"

#include "Unit1.h"

#include <core/LibraryPaths.h>

#include <string>

TForm5* Form5 = nullptr;

TForm5::TForm5() : vcl::TForm("Form5") {
    Caption = "Form5";
    Left = 190;
    Top = 171;
    Width = 696;
    Height = 480;

    Memo1 = new vcl::TMemo(this, "Memo1");
    Memo1->SetBounds(0, 0, 681, 305);
    Memo1->ScrollBars = vcl::ssVertical;
    Memo1->WordWrap = true;
    Memo1->Lines->Text = "Memo1\r\n";
    Memo1->AccessibleName = "Синтаксис тегов";
    Label1 = new vcl::TLabel(this, "Label1");
    Label1->SetBounds(184, 328, 230, 13);
    Label1->Caption = "Нужный тег выделите и перекопируйте в код";

    OnCreate = [this](vcl::TObject* Sender) { FormCreate(Sender); };
}

// Read once: lines that the add-tag window appends show from the next start.
void TForm5::FormCreate(vcl::TObject*) {
    Memo1->Lines->LoadFromFile(core::lib::tagSyntaxPath(Form1->baseDirectory()));
}
