#pragma once

#include <vcl/Form.h>
#include <vcl/Label.h>
#include <vcl/Memo.h>

// The tag syntax window: a line of syntax for each tag, to copy into the document.
class TForm5 : public vcl::TForm {
    Q_OBJECT
public:
    TForm5();

    vcl::TMemo* Memo1 = nullptr;
    vcl::TLabel* Label1 = nullptr;

    void FormCreate(vcl::TObject* Sender);
};

extern TForm5* Form5;
