#pragma once

#include <vcl/Button.h>
#include <vcl/Form.h>
#include <vcl/ListBox.h>
#include <vcl/Memo.h>

#include <string>
#include <string_view>

// The DHTML window: the properties, filters or events its buttons list, and their descriptions.
class TForm3 : public vcl::TForm {
    Q_OBJECT
public:
    TForm3();

    vcl::TButton* Button1 = nullptr;
    vcl::TButton* Button2 = nullptr;
    vcl::TButton* Button3 = nullptr;
    vcl::TListBox* ListBox1 = nullptr;
    vcl::TMemo* Memo1 = nullptr;

    void Button1Click(vcl::TObject* Sender);
    void Button2Click(vcl::TObject* Sender);
    void Button3Click(vcl::TObject* Sender);
    void ListBox1Click(vcl::TObject* Sender);

private:
    void showCategory(std::string (*listPath)(std::string_view base));
};

extern TForm3* Form3;
