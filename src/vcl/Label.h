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
    Property<TLabel, std::string> Caption;
    Property<TLabel, bool> AutoSize;
    // The control the label names: a screen reader reads the caption as that control's name.
    Property<TLabel, TControl*> FocusControl;

private:
    std::string getCaption() const { return caption_; }
    void setCaption(std::string v);
    bool getAutoSize() const { return autoSize_; }
    void setAutoSize(bool v);
    void fit();
    TControl* getFocusControl() const { return focusControl_; }
    void setFocusControl(TControl* control);

    std::string caption_;
    bool autoSize_ = true;
    TControl* focusControl_ = nullptr;
};

} // namespace vcl
