#pragma once

#include <vcl/Button.h>
#include <vcl/Edit.h>
#include <vcl/Form.h>
#include <vcl/Label.h>
#include <vcl/Memo.h>

// The add-tag window: a new tag, its syntax line and its description, added to the library.
class TForm6 : public vcl::TForm {
    Q_OBJECT
public:
    TForm6();

    vcl::TLabel* Label1 = nullptr;
    vcl::TEdit* Edit1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TEdit* Edit2 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TMemo* Memo1 = nullptr;
    vcl::TButton* Button1 = nullptr;

    void Button1Click(vcl::TObject* Sender);
};

extern TForm6* Form6;
