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

    vcl::TPanel* Panel1 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TMemo* Memo1 = nullptr;
    vcl::TListBox* ListBox1 = nullptr;
    vcl::TToolBar* ToolBar1 = nullptr;
    vcl::TToolButton* ToolButton1 = nullptr;
    vcl::TToolButton* ToolButton2 = nullptr;
    vcl::TToolButton* ToolButton4 = nullptr;
    vcl::TToolButton* ToolButton3 = nullptr;
    vcl::TToolButton* ToolButton8 = nullptr;
    vcl::TToolButton* ToolButton13 = nullptr;
    vcl::TToolButton* ToolButton5 = nullptr;
    vcl::TToolButton* ToolButton10 = nullptr;
    vcl::TToolButton* ToolButton11 = nullptr;
    vcl::TToolButton* ToolButton12 = nullptr;
    vcl::TDirectoryListBox* DirectoryListBox1 = nullptr;
    vcl::TMemo* Memo2 = nullptr;
    vcl::TOpenDialog* OpenDialog1 = nullptr;
    vcl::TSaveDialog* SaveDialog1 = nullptr;
    vcl::TMainMenu* MainMenu1 = nullptr;
    vcl::TMenuItem* N1 = nullptr;
    vcl::TMenuItem* N2 = nullptr;
    vcl::TMenuItem* CSS1 = nullptr;
    vcl::TMenuItem* Dhtml1 = nullptr;
    vcl::TMenuItem* J1 = nullptr;
    vcl::TMenuItem* N3 = nullptr;
    vcl::TMenuItem* N4 = nullptr;
    vcl::TMenuItem* N5 = nullptr;
    vcl::TMenuItem* N6 = nullptr;
    vcl::TMenuItem* N7 = nullptr;
    vcl::TMenuItem* N8 = nullptr;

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
