#pragma once

#include "Controls.h"

#include <QFrame>

namespace vcl {

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A container with a one-pixel raised bevel; the controls built on it dock inside it.
class TPanel : public QFrame, public TControl {
    Q_OBJECT
public:
    TPanel(QWidget* parent, const char* name);

    Property<TPanel, std::string> Caption;
    Property<TPanel, TBevelCut> BevelOuter;

private:
    std::string getCaption() const { return caption_; }
    void setCaption(std::string v);
    TBevelCut getBevelOuter() const { return bevel_; }
    void setBevelOuter(TBevelCut v);

    std::string caption_;
    TBevelCut bevel_ = bvRaised;
};

} // namespace vcl
