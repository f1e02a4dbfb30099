#include "Unit2.h"

#include "Unit1.h"

#include <core/LibraryPaths.h>

#include <string>

TForm2* Form2 = nullptr;

TForm2::TForm2() : vcl::TForm("Form2") {
    Caption = "CSS";
    BorderStyle = vcl::bsSingle;
    Left = 362;
    Top = 183;
    ClientWidth = 497;
    ClientHeight = 210;

    // Created in stacking and tab order: the pane overlaps the list by one column and lies
    // above it.
    ListBox1 = new vcl::TListBox(this, "ListBox1");
    ListBox1->SetBounds(0, 0, 169, 201);
    ListBox1->AccessibleName = "Свойства CSS";
    ListBox1->OnClick = [this](vcl::TObject* Sender) { ListBox1Click(Sender); };
    Memo1 = new vcl::TMemo(this, "Memo1");
    Memo1->SetBounds(168, 0, 329, 201);
    Memo1->ScrollBars = vcl::ssBoth;
    Memo1->AccessibleName = "Описание CSS";

    OnCreate = [this](vcl::TObject* Sender) { FormCreate(Sender); };
}

void TForm2::FormCreate(vcl::TObject*) {
    ListBox1->Items->LoadFromFile(core::lib::cssListPath(Form1->baseDirectory()));
}

// The pane is not emptied first: a description that cannot be read leaves the previous one.
void TForm2::ListBox1Click(vcl::TObject*) {
    int i = ListBox1->ItemIndex;
    std::string entry = ListBox1->Items->Strings[i];
    Memo1->Lines->LoadFromFile(core::lib::cssDescriptionPath(Form1->baseDirectory(), entry));
}
