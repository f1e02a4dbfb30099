#include "Button.h"

#include "Application.h"

namespace vcl {

namespace {

// QPushButton takes "&" as its accelerator mark too, so the caption goes in as designed.
QString buttonText(const std::string& caption) { return QString::fromStdString(caption); }

} // namespace

TButton::TButton(QWidget* parent, const char* name)
    : QPushButton(containerOf(parent)), TControl(this),
      Caption(this, &TButton::getCaption, &TButton::setCaption) {
    setObjectName(QString::fromLatin1(name));
    setAutoDefault(false);
    setDefault(false);
    setCaption(name);
    connect(this, &QPushButton::clicked, this, [this] {
        dispatch([this] {
            if (OnClick)
                OnClick(this);
        });
    });
    show();
}

void TButton::setCaption(std::string v) {
    caption_ = std::move(v);
    setText(buttonText(caption_));
}

} // namespace vcl
