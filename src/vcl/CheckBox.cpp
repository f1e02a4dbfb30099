#include "CheckBox.h"

#include "Application.h"

namespace vcl {

TCheckBox::TCheckBox(QWidget* parent, const char* name)
    : QCheckBox(containerOf(parent)), TControl(this) {
    setObjectName(QString::fromLatin1(name));
    writeCaption(name);
    connect(this, &QCheckBox::clicked, this, [this] { raiseEvent(OnClick, this); });
    show();
}

void TCheckBox::writeCaption(std::string v) {
    caption_ = std::move(v);
    // QCheckBox takes "&" as its accelerator mark too.
    setText(QString::fromStdString(caption_));
    resize(sizeHint());
}

} // namespace vcl
