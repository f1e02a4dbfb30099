#include "Panel.h"

namespace vcl {

TPanel::TPanel(QWidget* parent, const char* name) : QFrame(containerOf(parent)), TControl(this) {
    setObjectName(QString::fromLatin1(name));
    writeBevelOuter(bvRaised);
    show();
}

void TPanel::writeCaption(std::string v) {
    // The panels of this program carry no caption of their own; the text is kept only.
    caption_ = std::move(v);
}

void TPanel::writeBevelOuter(TBevelCut v) {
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
