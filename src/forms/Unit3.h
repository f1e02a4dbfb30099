#pragma once

#include <vcl/Form.h>

class TForm3 : public vcl::TForm {
    Q_OBJECT
public:
    TForm3();
};

extern TForm3* Form3;
