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

    vcl::TPanel* Panel1;
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TLabel* Label3;
    vcl::TImage* Image1;
    vcl::TLabel* Label4;
    vcl::TLabel* Label5;
    vcl::TLabel* Label6;
    vcl::TLabel* Label7;
    vcl::TTimer* Timer1;

    void FormCreate(vcl::TObject* Sender);
    void Timer1Timer(vcl::TObject* Sender);
};

extern TLogo* Logo;
