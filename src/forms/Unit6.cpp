#include "Unit6.h"

TForm6* Form6 = nullptr;

TForm6::TForm6() : vcl::TForm("Form6") {
    Caption = "Form6";
    Left = 156;
    Top = 217;
    Width = 696;
    Height = 480;
}
