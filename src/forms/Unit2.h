#pragma once

#include <vcl/Form.h>
#include <vcl/ListBox.h>
#include <vcl/Memo.h>

// The CSS window: the list of CSS properties and the description of the one picked.
class TForm2 : public vcl::TForm {
    Q_OBJECT
public:
    TForm2();

    vcl::TListBox* ListBox1 = nullptr;
    vcl::TMemo* Memo1 = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void ListBox1Click(vcl::TObject* Sender);
};

extern TForm2* Form2;
