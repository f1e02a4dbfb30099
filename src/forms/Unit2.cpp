#include "Unit2.h"

TForm2* Form2 = nullptr;

TForm2::TForm2() : vcl::TForm("Form2") {
    Caption = "CSS";
    BorderStyle = vcl::bsSingle;
    Left = 362;
    Top = 183;
    ClientWidth = 497;
    ClientHeight = 210;
}
