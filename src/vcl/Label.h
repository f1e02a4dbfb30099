#pragma once

#include "Controls.h"

#include <QLabel>

namespace vcl {

// A text that sizes itself to its caption; "&" marks an accelerator, "&&" shows one "&".
class TLabel : public QLabel, public TControl {
    Q_OBJECT
public:
    TLabel(QWidget* parent, const char* name);

    // The caption exactly as set, accelerator marks included (UTF-8).
    Property<TLabel, std::string> Caption{this, &TLabel::readCaption, &TLabel::writeCaption};
    Property<TLabel, bool> AutoSize{this, &TLabel::readAutoSize, &TLabel::writeAutoSize};
    // The control the label names: a screen reader reads the caption as that control's name.
    Property<TLabel, TControl*> FocusControl{this, &TLabel::readFocusControl,
                                             &TLabel::writeFocusControl};

private:
    std::string readCaption() const { return caption_; }
    void writeCaption(std::string v);
    bool readAutoSize() const { return autoSize_; }
    void writeAutoSize(bool v);
    void fit();
    TControl* readFocusControl() const { return focusControl_; }
    void writeFocusControl(TControl* control);

    std::string caption_;
    bool autoSize_ = true;
    TControl* focusControl_ = nullptr;
};

} // namespace vcl
