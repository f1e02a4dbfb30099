#include "Unit3.h"

TForm3* Form3 = nullptr;

TForm3::TForm3() : vcl::TForm("Form3") {
    Caption = "DHTML";
    Left = 192;
    Top = 129;
    Width = 707;
    Height = 508;
}
