#pragma once

#include <vcl/Dialogs.h>
#include <vcl/DirectoryListBox.h>
#include <vcl/Form.h>
#include <vcl/Label.h>
#include <vcl/ListBox.h>
#include <vcl/Memo.h>
#include <vcl/Menus.h>
#include <vcl/Panel.h>
#include <vcl/ToolBar.h>

#include <string>

// The editor window: the editor pane, its toolbar and menu, the file dialogs, and the tag
// reference pane along the bottom, whose Label1 holds the base directory.
class TForm1 : public vcl::TForm {
    Q_OBJECT
public:
    TForm1();

    vcl::TPanel* Panel1;
    vcl::TLabel* Label1;
    vcl::TMemo* Memo1;
    vcl::TListBox* ListBox1;
    vcl::TToolBar* ToolBar1;
    vcl::TToolButton* ToolButton1;
    vcl::TToolButton* ToolButton2;
    vcl::TToolButton* ToolButton4;
    vcl::TToolButton* ToolButton3;
    vcl::TToolButton* ToolButton8;
    vcl::TToolButton* ToolButton13;
    vcl::TToolButton* ToolButton5;
    vcl::TToolButton* ToolButton10;
    vcl::TToolButton* ToolButton11;
    vcl::TToolButton* ToolButton12;
    vcl::TDirectoryListBox* DirectoryListBox1;
    vcl::TMemo* Memo2;
    vcl::TOpenDialog* OpenDialog1;
    vcl::TSaveDialog* SaveDialog1;
    vcl::TMainMenu* MainMenu1;
    vcl::TMenuItem* N1;
    vcl::TMenuItem* N2;
    vcl::TMenuItem* CSS1;
    vcl::TMenuItem* Dhtml1;
    vcl::TMenuItem* J1;
    vcl::TMenuItem* N3;
    vcl::TMenuItem* N4;
    vcl::TMenuItem* N5;
    vcl::TMenuItem* N6;
    vcl::TMenuItem* N7;
    vcl::TMenuItem* N8;

    void FormCreate(vcl::TObject* Sender);
    void FormShow(vcl::TObject* Sender);
    void FormCloseQuery(vcl::TObject* Sender, bool& CanClose);
    void FormEndSession(vcl::TObject* Sender);
    void ListBox1Click(vcl::TObject* Sender);
    void ToolButton1Click(vcl::TObject* Sender);
    void ToolButton2Click(vcl::TObject* Sender);
    void ToolButton4Click(vcl::TObject* Sender);
    void ToolButton5Click(vcl::TObject* Sender);
    void ToolButton8Click(vcl::TObject* Sender);
    void ToolButton10Click(vcl::TObject* Sender);
    void N3Click(vcl::TObject* Sender);
    void N7Click(vcl::TObject* Sender);
    void N8Click(vcl::TObject* Sender);

    // The base directory, as every window reads it when it builds a library path.
    std::string baseDirectory() const { return Label1->Caption; }

private:
    void createTagPane();
    void createToolBar();
    void createMenu();
};

extern TForm1* Form1;
