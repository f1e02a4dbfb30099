#pragma once

#include "Edit.h"

#include <cstdint>
#include <functional>

namespace vcl {

using WORD = std::uint16_t;
// The keys a handler of OnKeyDown is told of, by their Windows numbers.
enum : WORD {
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_UP = 0x26,
    VK_DOWN = 0x28
};
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;
// Setting Key to 0 keeps the key from the edit box and everything behind it.
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;

// The field of a search or a number: an edit box that reports every change of its text and
// the keys it is told of (Enter, Esc, Up, Down, PageUp, PageDown) before it acts on them.
class TSearchEdit : public TEdit {
    Q_OBJECT
public:
    TSearchEdit(QWidget* parent, const char* name);

    TNotifyEvent OnChange;
    TKeyEvent OnKeyDown;
    // What a screen reader tells of the field besides its name, such as the outcome of the
    // last search (UTF-8); a reader with the focus in the field hears each change of it.
    Property<TSearchEdit, std::string> AccessibleDescription{this, &TSearchEdit::readDescription,
                                                             &TSearchEdit::writeDescription};
    // A button in the field that empties it.
    Property<TSearchEdit, bool> ClearButton{this, &TSearchEdit::readClearButton,
                                            &TSearchEdit::writeClearButton};

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string readDescription() const { return accessibleDescription().toStdString(); }
    void writeDescription(std::string v) { setAccessibleDescription(QString::fromStdString(v)); }
    bool readClearButton() const { return isClearButtonEnabled(); }
    void writeClearButton(bool v) { setClearButtonEnabled(v); }
};

} // namespace vcl
