#include "EditorTools.h"

#include "Colouring.h"
#include "FindBar.h"
#include "Unit1.h"

void addEditorTools(TForm1* form) {
    new TFindBar(form->Memo2);
    addColouringSwitch(form->Memo2);
}
