#include "Panel.h"

namespace vcl {

TPanel::TPanel(QWidget* parent, const char* name)
    : QFrame(containerOf(parent)), TControl(this),
      Caption(this, &TPanel::getCaption, &TPanel::setCaption),
      BevelOuter(this, &TPanel::getBevelOuter, &TPanel::setBevelOuter) {
    setObjectName(QString::fromLatin1(name));
    setBevelOuter(bvRaised);
    show();
}

void TPanel::setCaption(std::string v) {
    // The panels of this program carry no caption of their own; the text is kept only.
    caption_ = std::move(v);
}

void TPanel::setBevelOuter(TBevelCut v) {
    bevel_ = v;
    setLineWidth(1);
    switch (v) {
    case bvNone:
        setFrameStyle(QFrame::NoFrame);
        break;
    case bvLowered:
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    case bvRaised:
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    }
}

} // namespace vcl
