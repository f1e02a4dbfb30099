#include "Unit3.h"

#include "Unit1.h"

#include <core/LibraryPaths.h>

#include <string>

TForm3* Form3 = nullptr;

TForm3::TForm3() : vcl::TForm("Form3") {
    Caption = "DHTML";
    Left = 192;
    Top = 129;
    Width = 707;
    Height = 508;

    // Created in tab order.
    Button1 = new vcl::TButton(this, "Button1");
    Button1->SetBounds(0, 0, 193, 49);
    Button1->Caption = "Свойства";
    Button1->OnClick = [this](vcl::TObject* Sender) { Button1Click(Sender); };
    Button2 = new vcl::TButton(this, "Button2");
    Button2->SetBounds(200, 0, 217, 49);
    Button2->Caption = "Фильтр";
    Button2->OnClick = [this](vcl::TObject* Sender) { Button2Click(Sender); };
    Button3 = new vcl::TButton(this, "Button3");
    Button3->SetBounds(424, 0, 257, 49);
    Button3->Caption = "События";
    Button3->OnClick = [this](vcl::TObject* Sender) { Button3Click(Sender); };
    ListBox1 = new vcl::TListBox(this, "ListBox1");
    ListBox1->SetBounds(0, 56, 289, 385);
    ListBox1->AccessibleName = "Записи DHTML";
    ListBox1->OnClick = [this](vcl::TObject* Sender) { ListBox1Click(Sender); };
    Memo1 = new vcl::TMemo(this, "Memo1");
    Memo1->SetBounds(297, 56, 400, 385);
    Memo1->ScrollBars = vcl::ssBoth;
    Memo1->Lines->Text = "\r\n";
    Memo1->AccessibleName = "Описание DHTML";
}

void TForm3::Button1Click(vcl::TObject*) { showCategory(core::lib::propertiesPath); }
void TForm3::Button2Click(vcl::TObject*) { showCategory(core::lib::filtersPath); }
void TForm3::Button3Click(vcl::TObject*) { showCategory(core::lib::eventsPath); }

// The list is emptied first, so a list file that cannot be read leaves it empty; the pane
// keeps the description picked last.
void TForm3::showCategory(std::string (*listPath)(std::string_view base)) {
    ListBox1->Items->Clear();
    ListBox1->Items->LoadFromFile(listPath(Form1->baseDirectory()));
}

void TForm3::ListBox1Click(vcl::TObject*) {
    Memo1->Lines->Clear();
    int i = ListBox1->ItemIndex;
    std::string entry = ListBox1->Items->Strings[i];
    Memo1->Lines->LoadFromFile(core::lib::dhtmlDescriptionPath(Form1->baseDirectory(), entry));
}
