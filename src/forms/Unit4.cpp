#include "Unit4.h"

TForm4* Form4 = nullptr;

TForm4::TForm4() : vcl::TForm("Form4") {
    Caption = "Помощь";
    Left = 192;
    Top = 133;
    Width = 487;
    Height = 282;
}
