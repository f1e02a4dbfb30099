#pragma once

#include <vcl/Form.h>
#include <vcl/Memo.h>

class TForm4 : public vcl::TForm {
    Q_OBJECT
public:
    TForm4();

    vcl::TMemo* Memo1;

    void FormCreate(vcl::TObject* Sender);
};

extern TForm4* Form4;
