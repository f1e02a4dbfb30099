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

    Property<TPanel, std::string> Caption{this, &TPanel::readCaption, &TPanel::writeCaption};
    Property<TPanel, TBevelCut> BevelOuter{this, &TPanel::readBevelOuter, &TPanel::writeBevelOuter};

private:
    std::string readCaption() const { return caption_; }
    void writeCaption(std::string v);
    TBevelCut readBevelOuter() const { return bevel_; }
    void writeBevelOuter(TBevelCut v);

    std::string caption_;
    TBevelCut bevel_ = bvRaised;
};

} // namespace vcl
