#include "Unit5.h"

TForm5* Form5 = nullptr;

TForm5::TForm5() : vcl::TForm("Form5") {
    Caption = "Form5";
    Left = 190;
    Top = 171;
    Width = 696;
    Height = 480;
}
