#pragma once

#include "Edit.h"

#include <functional>

namespace vcl {

// The keys a search box passes on before it handles them itself, as the platform numbers them.
enum : int { VK_RETURN = 0x0D, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_UP = 0x26, VK_DOWN = 0x28 };
// Asked with the key before the control handles it; setting Key to 0 takes it.
using TKeyEvent = std::function<void(TObject* Sender, int& Key)>;

// A single-line edit box that says when its text changes, for a search that answers as the
// user types, and that lets its window have the keys that move to the results.
class TSearchBox : public TEdit {
    Q_OBJECT
public:
    TSearchBox(QWidget* parent, const char* name);

    TNotifyEvent OnChange;
    // Enter, Up, Down, PageUp and PageDown.
    TKeyEvent OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vcl
