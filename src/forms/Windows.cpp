#include "Windows.h"

#include "LibrarySearch.h"
#include "Preview.h"

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit7.h"

#include <vcl/Application.h>

void CreateWindows() {
    vcl::Application->CreateForm(Form1);
    vcl::Application->CreateForm(Form2);
    vcl::Application->CreateForm(Form4);
    vcl::Application->CreateForm(Form3);
    vcl::Application->CreateForm(Form5);
    vcl::Application->CreateForm(Form6);
    vcl::Application->CreateForm(Logo);

    // What goes beyond the windows' own parts, once all of them exist.
    librarySearch::wire();
    preview::wire();
    // Esc puts a reference window away; in the add-tag window it still does nothing.
    for (vcl::TForm* form : std::initializer_list<vcl::TForm*>{Form2, Form3, Form4, Form5})
        if (form)
            form->EscapeHides = true;
}
