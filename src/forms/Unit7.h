#pragma once

#include <vcl/Form.h>
#include <vcl/Image.h>
#include <vcl/Label.h>
#include <vcl/Panel.h>
#include <vcl/Timer.h>

// The splash window: the program's name and the registered owner, closed by its timer.
class TLogo : public vcl::TForm {
    Q_OBJECT
public:
    TLogo();

    vcl::TPanel* Panel1 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TImage* Image1 = nullptr;
    vcl::TLabel* Label4 = nullptr;
    vcl::TLabel* Label5 = nullptr;
    vcl::TLabel* Label6 = nullptr;
    vcl::TLabel* Label7 = nullptr;
    vcl::TTimer* Timer1 = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void Timer1Timer(vcl::TObject* Sender);
};

extern TLogo* Logo;
