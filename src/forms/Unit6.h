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

    vcl::TLabel* Label1;
    vcl::TEdit* Edit1;
    vcl::TLabel* Label2;
    vcl::TEdit* Edit2;
    vcl::TLabel* Label3;
    vcl::TMemo* Memo1;
    vcl::TButton* Button1;

    void Button1Click(vcl::TObject* Sender);
};

extern TForm6* Form6;
