#pragma once

class TForm1;

// What the editor window offers beyond its own controls, on keys and in the document's
// context menu: the find bar and the syntax colouring switch.
void addEditorTools(TForm1* form);
