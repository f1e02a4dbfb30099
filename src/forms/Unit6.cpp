#include "Unit6.h"

#include "Unit1.h"

#include <core/Cp1251.h>
#include <core/Exceptions.h>
#include <core/FileOps.h>
#include <core/LibraryPaths.h>

#include <string>

TForm6* Form6 = nullptr;

namespace {

// The leading empty line ends a last line that had no line end; a failing step leaves the
// file closed again, so the next add can open it.
void appendEntry(const std::string& path, const std::string& entry) {
    core::fs::AppendFile file;
    file.open(path);
    file.writeLine("");
    file.writeLine(entry);
    file.close();
}

} // namespace

TForm6::TForm6() : vcl::TForm("Form6") {
    Caption = "Form6";
    Left = 156;
    Top = 217;
    Width = 696;
    Height = 480;

    Label1 = new vcl::TLabel(this, "Label1");
    Label1->SetBounds(16, 16, 0, 13);
    Label1->Caption = "Тег";
    Edit1 = new vcl::TEdit(this, "Edit1");
    Edit1->SetBounds(8, 32, 177, 21);
    Label2 = new vcl::TLabel(this, "Label2");
    Label2->SetBounds(360, 24, 0, 13);
    Label2->Caption = "Расширинный синтаксикс";
    Edit2 = new vcl::TEdit(this, "Edit2");
    Edit2->SetBounds(352, 40, 121, 21);
    Label3 = new vcl::TLabel(this, "Label3");
    Label3->SetBounds(288, 96, 0, 13);
    Label3->Caption = "Информация";
    Memo1 = new vcl::TMemo(this, "Memo1");
    Memo1->SetBounds(32, 120, 601, 273);
    Memo1->ScrollBars = vcl::ssNone;
    Memo1->WordWrap = true;
    Memo1->Lines->Text = "Memo1\r\n";
    Button1 = new vcl::TButton(this, "Button1");
    Button1->SetBounds(248, 400, 185, 41);
    Button1->Caption = "Добавить";
    Button1->OnClick = [this](vcl::TObject* Sender) { Button1Click(Sender); };
    // A screen reader names each input by the label beside it.
    Label1->FocusControl = Edit1;
    Label2->FocusControl = Edit2;
    Label3->FocusControl = Memo1;

    // The syntax line comes last in the tab order, although it sits beside the tag name.
    Edit1->TabOrder = 0;
    Memo1->TabOrder = 1;
    Button1->TabOrder = 2;
    Edit2->TabOrder = 3;
    // The first control of the tab order has the focus when the window is first activated.
    Edit1->SetFocus();
}

void TForm6::Button1Click(vcl::TObject*) {
    // Encoded once: the listed entry and the description's file name are the same bytes.
    const std::string tag = core::cp1251::encodeFromUtf8(Edit1->Text());
    const std::string syntax = core::cp1251::encodeFromUtf8(Edit2->Text());

    appendEntry(core::lib::tagListAppendPath(Form1->baseDirectory()), tag);
    appendEntry(core::lib::tagSyntaxAppendPath(Form1->baseDirectory()), syntax);

    const std::string path = core::lib::tagDescriptionWritePath(Form1->baseDirectory(), tag);
    // The tag name is typed text that goes into a path: it may name a subfolder of the
    // description folder, but never a file outside it.
    if (!core::lib::staysInsideFolder(tag))
        throw core::cannotCreate(path);
    Memo1->Lines->SaveToFile(path);
}
