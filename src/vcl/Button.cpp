#include "Button.h"

#include "Application.h"

#include <QKeyEvent>

namespace vcl {

namespace {

// QPushButton takes "&" as its accelerator mark too, so the caption goes in as designed.
QString buttonText(const std::string& caption) { return QString::fromStdString(caption); }

} // namespace

TButton::TButton(QWidget* parent, const char* name)
    : QPushButton(containerOf(parent)), TControl(this) {
    setObjectName(QString::fromLatin1(name));
    setAutoDefault(false);
    setDefault(false);
    writeCaption(name);
    connect(this, &QPushButton::clicked, this, [this] { raiseEvent(OnClick, this); });
    show();
}

// Qt presses a focused button on Enter only when it may be a default button.
void TButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TButton::writeCaption(std::string v) {
    caption_ = std::move(v);
    setText(buttonText(caption_));
}

} // namespace vcl
