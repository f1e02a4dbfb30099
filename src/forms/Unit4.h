#pragma once

#include <vcl/Form.h>
#include <vcl/Memo.h>

// The help window: the help text, read once at start.
class TForm4 : public vcl::TForm {
    Q_OBJECT
public:
    TForm4();

    vcl::TMemo* Memo1 = nullptr;

    void FormCreate(vcl::TObject* Sender);
};

extern TForm4* Form4;
