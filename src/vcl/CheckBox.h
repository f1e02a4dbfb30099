#pragma once

#include "Controls.h"

#include <QCheckBox>

namespace vcl {

// A check box with its caption beside it, as wide as the caption needs; "&" marks an
// accelerator. OnClick follows every change the user makes, by mouse or by Space.
class TCheckBox : public QCheckBox, public TControl {
    Q_OBJECT
public:
    TCheckBox(QWidget* parent, const char* name);

    Property<TCheckBox, std::string> Caption{this, &TCheckBox::readCaption,
                                             &TCheckBox::writeCaption};
    Property<TCheckBox, bool> Checked{this, &TCheckBox::readChecked, &TCheckBox::writeChecked};
    TNotifyEvent OnClick;

private:
    std::string readCaption() const { return caption_; }
    void writeCaption(std::string v);
    bool readChecked() const { return isChecked(); }
    void writeChecked(bool v) { setChecked(v); }

    std::string caption_;
};

} // namespace vcl
