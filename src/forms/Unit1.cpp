#include "Unit1.h"

#include "Completion.h"
#include "DocumentEncoding.h"
#include "Lookup.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit7.h"

#include "EditorTools.h"

#include <core/FileOps.h>
#include <core/LibraryPaths.h>
#include <vcl/Application.h>

TForm1* Form1 = nullptr;

using namespace vcl;

TForm1::TForm1() : TForm("Form1") {
    Caption = "Тегоплёт v1.5";
    Left = 9;
    Top = 72;
    createMenu();
    ClientWidth = 1014;
    ClientHeight = 591;

    // Stacked bottom to top in the order they are made.
    createTagPane();
    createToolBar();

    DirectoryListBox1 = new TDirectoryListBox(this, "DirectoryListBox1");
    DirectoryListBox1->SetBounds(856, 0, 137, 25);
    DirectoryListBox1->ItemHeight = 16;
    DirectoryListBox1->AccessibleName = "Папки";

    Memo2 = new TMemo(this, "Memo2");
    Memo2->SetBounds(0, 29, 1014, 388);
    Memo2->ScrollBars = ssBoth;
    Memo2->Align = alClient;
    Memo2->AccessibleName = "Документ";
    // The reference at hand while writing: names offered as they are typed, F1 on a name.
    completion::attach(Memo2);
    lookup::attach(Memo2);

    OpenDialog1 = new TOpenDialog(this, "OpenDialog1");
    OpenDialog1->Filter = "*.htm|*.htm";
    SaveDialog1 = new TSaveDialog(this, "SaveDialog1");
    SaveDialog1->Filter = "*.htm|*.htm";
    documentEncoding::attach(Memo2, SaveDialog1);

    // The tag pane first, its description before its list; then the folder list and the document.
    Panel1->TabOrder = 0;
    Memo1->TabOrder = 0;
    ListBox1->TabOrder = 1;
    DirectoryListBox1->TabOrder = 1;
    Memo2->TabOrder = 2;
    // The first control of the tab order has the focus when the window is first activated.
    Memo1->SetFocus();

    addEditorTools(this);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    OnEndSession = [this](TObject* s) { FormEndSession(s); };
}

void TForm1::createTagPane() {
    Panel1 = new TPanel(this, "Panel1");
    Panel1->SetBounds(0, 417, 1014, 174);
    Panel1->BevelOuter = bvRaised;
    Panel1->Caption = "";
    Panel1->Align = alBottom;
    Panel1->AccessibleName = "Справочник тегов";

    Label1 = new TLabel(Panel1, "Label1");
    Label1->SetBounds(424, 72, 0, 13);
    Label1->Caption = "Label1";

    Memo1 = new TMemo(Panel1, "Memo1");
    Memo1->SetBounds(272, 0, 721, 177);
    Memo1->ScrollBars = ssBoth;
    Memo1->Lines->Text = "\r\n";
    Memo1->AccessibleName = "Описание тега";

    ListBox1 = new TListBox(Panel1, "ListBox1");
    ListBox1->SetBounds(0, 0, 273, 169);
    ListBox1->AccessibleName = "Теги";
    ListBox1->OnClick = [this](TObject* s) { ListBox1Click(s); };
}

void TForm1::createToolBar() {
    ToolBar1 = new TToolBar(this, "ToolBar1");
    ToolBar1->SetBounds(0, 0, 1014, 29);
    ToolBar1->ButtonWidth = 105;
    ToolBar1->ButtonHeight = 21;
    ToolBar1->Align = alTop;

    auto button = [this](const char* name, const char* caption, TCursor cursor) {
        auto* b = new TToolButton(ToolBar1, name);
        b->Caption = caption;
        b->Cursor = cursor;
        return b;
    };
    auto separator = [this](const char* name, int width) {
        auto* b = new TToolButton(ToolBar1, name);
        b->Style = tbsSeparator;
        b->SeparatorWidth = width;
        return b;
    };
    ToolButton1 = button("ToolButton1", "Открыть", crHandPoint);
    ToolButton1->OnClick = [this](TObject* s) { ToolButton1Click(s); };
    // A keyboard alone could not open, save or get help otherwise: the toolbar takes no focus.
    ToolButton1->ShortCut = "Ctrl+O";
    ToolButton2 = button("ToolButton2", "Сохранить", crHandPoint);
    ToolButton2->OnClick = [this](TObject* s) { ToolButton2Click(s); };
    ToolButton2->ShortCut = "Ctrl+S";
    ToolButton4 = button("ToolButton4", "Помощь", crHelp);
    ToolButton4->OnClick = [this](TObject* s) { ToolButton4Click(s); };
    ToolButton4->ShortCut = "F1";
    ToolButton3 = separator("ToolButton3", 6);
    ToolButton8 = button("ToolButton8", "Выделить всё", crDefault);
    ToolButton8->OnClick = [this](TObject* s) { ToolButton8Click(s); };
    ToolButton13 = separator("ToolButton13", 8);
    ToolButton5 = button("ToolButton5", "CSS", crDefault);
    ToolButton5->OnClick = [this](TObject* s) { ToolButton5Click(s); };
    ToolButton10 = button("ToolButton10", "Dhtml", crDefault);
    ToolButton10->OnClick = [this](TObject* s) { ToolButton10Click(s); };
    ToolButton11 = button("ToolButton11", "Об.Мод.IE", crDefault);
    ToolButton11->Enabled = false;
    ToolButton12 = button("ToolButton12", "Примеры скриптов", crDefault);
    ToolButton12->Enabled = false;
}

void TForm1::createMenu() {
    MainMenu1 = new TMainMenu(this, "MainMenu1");
    auto item = [](auto* parent, const char* name, const char* caption) {
        auto* i = new TMenuItem(parent, name);
        i->Caption = caption;
        return i;
    };
    N1 = item(MainMenu1, "N1", "Искать в базе данных");
    N2 = item(N1, "N2", "Тегов");
    CSS1 = item(N1, "CSS1", "CSS");
    Dhtml1 = item(N1, "Dhtml1", "Dhtml");
    J1 = item(N1, "J1", "Об.Мод.IE");
    N3 = item(MainMenu1, "N3", "Добавить информацию о об теги ,которого тут нет");
    N3->OnClick = [this](TObject* s) { N3Click(s); };
    N4 = item(MainMenu1, "N4", "?");
    N5 = item(N4, "N5", "Об авторе");
    N6 = item(N4, "N6", "О будущем программы");
    N7 = item(MainMenu1, "N7", "Добавить тег в код");
    N7->OnClick = [this](TObject* s) { N7Click(s); };
    N8 = item(MainMenu1, "N8", "Вставить основной код");
    N8->OnClick = [this](TObject* s) { N8Click(s); };
}

void TForm1::FormCreate(TObject*) {
    // The base directory is fixed here, once, from the folder the program was started in.
    Label1->Caption = DirectoryListBox1->Directory;
    ListBox1->Items->LoadFromFile(core::lib::tagListPath(baseDirectory()));
}

void TForm1::FormShow(TObject*) {
    if (Logo)
        Logo->ShowModal();
    // Text kept when the last session ended with it unsaved is offered back once.
    std::string kept = core::fs::keptTextPath();
    if (kept.empty())
        return;
    const int answer = Application->MessageBox("Вернуть текст, который не был сохранён при "
                                               "прошлом завершении работы?",
                                               Application->Title, MB_YESNO | MB_ICONQUESTION);
    // A session that ended while the question was up has not answered it: the text stays
    // for the next start.
    if (Application->Terminated)
        return;
    if (answer == IDYES) {
        Memo2->Lines->LoadDocumentUndoably(kept);
        Memo2->Modified = true;
    }
    core::fs::forgetKeptText(kept);
}

// Closing with text that was neither loaded, saved nor inserted as it stands asks first.
void TForm1::FormCloseQuery(TObject*, bool& CanClose) {
    if (!Memo2->Modified)
        return;
    switch (Application->MessageBox("Сохранить изменения в документе?", Application->Title,
                                    MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        // A cancelled or failed save keeps the window open.
        CanClose = false;
        ToolButton2Click(this);
        CanClose = !Memo2->Modified;
        break;
    case IDNO:
        break;
    default:
        CanClose = false;
    }
}

// The session ends with no one to ask: unsaved text goes where the next start finds it.
void TForm1::FormEndSession(TObject*) {
    if (Memo2->Modified)
        Memo2->Lines->SaveDocument(core::fs::newKeptTextPath());
}

void TForm1::ListBox1Click(TObject*) {
    Memo1->Lines->Clear();
    int index = ListBox1->ItemIndex;
    std::string entry = ListBox1->Items->Strings[index];
    Memo1->Lines->LoadFromFile(core::lib::tagDescriptionPath(baseDirectory(), entry));
}

// Both loads can be taken back with Ctrl+Z: the text they replace is often unsaved work.
void TForm1::ToolButton1Click(TObject*) {
    if (OpenDialog1->Execute()) {
        Memo2->Lines->LoadDocumentUndoably(OpenDialog1->FileName.get());
        Memo2->Modified = false;
    }
}

void TForm1::ToolButton2Click(TObject*) {
    if (SaveDialog1->Execute()) {
        Memo2->Lines->SaveDocument(SaveDialog1->FileName.get());
        Memo2->Modified = false;
    }
}

void TForm1::ToolButton8Click(TObject*) { Memo2->SelectAll(); }

void TForm1::ToolButton4Click(TObject*) { Form4->Show(); }
void TForm1::ToolButton5Click(TObject*) { Form2->Show(); }
void TForm1::ToolButton10Click(TObject*) { Form3->Show(); }
void TForm1::N7Click(TObject*) { Form5->Show(); }
void TForm1::N3Click(TObject*) { Form6->Show(); }

void TForm1::N8Click(TObject*) {
    Memo2->Lines->LoadFromFileUndoably(core::lib::baseCodePath(baseDirectory()));
    Memo2->Modified = false;
}
