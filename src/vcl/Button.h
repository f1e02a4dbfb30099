#pragma once

#include "Controls.h"

#include <QPushButton>

namespace vcl {

// A push button that is never the default or the cancel button: Enter and Esc in other
// controls leave it alone, while Enter and Space press it when it has the focus.
class TButton : public QPushButton, public TControl {
    Q_OBJECT
public:
    TButton(QWidget* parent, const char* name);

    Property<TButton, std::string> Caption{this, &TButton::readCaption, &TButton::writeCaption};
    TNotifyEvent OnClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string readCaption() const { return caption_; }
    void writeCaption(std::string v);

    std::string caption_;
};

} // namespace vcl
