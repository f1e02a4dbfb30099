#include "ToolBar.h"

#include "Application.h"

#include <QPainter>
#include <QPalette>

namespace vcl {

namespace {

constexpr int kTopIndent = 2; // the edge line and the gap under it

} // namespace

TToolBar::TToolBar(QWidget* parent, const char* name)
    : QWidget(containerOf(parent)), TControl(this) {
    setObjectName(QString::fromLatin1(name));
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    show();
}

void TToolBar::writeButtonWidth(int v) {
    buttonWidth_ = v;
    arrange();
}

void TToolBar::writeButtonHeight(int v) {
    buttonHeight_ = v;
    arrange();
}

void TToolBar::arrange() {
    int x = 0;
    for (TToolButton* button : buttons_) {
        int w = button->Style == tbsSeparator ? int(button->SeparatorWidth) : buttonWidth_;
        button->setGeometry(x, kTopIndent, w, buttonHeight_);
        x += w;
    }
}

void TToolBar::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
}

TToolButton::TToolButton(TToolBar* bar, const char* name)
    : QToolButton(bar), TControl(this), bar_(bar) {
    setObjectName(QString::fromLatin1(name));
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    writeCaption(name);
    connect(this, &QToolButton::clicked, this, [this] { raiseEvent(OnClick, this); });
    show();
    bar_->add(this);
}

void TToolButton::writeCaption(std::string v) {
    caption_ = std::move(v);
    if (style_ == tbsButton)
        setText(displayCaption(caption_));
}

void TToolButton::writeStyle(TToolButtonStyle v) {
    style_ = v;
    if (v == tbsSeparator) {
        setText(QString());
        setEnabled(false);
    } else {
        setText(displayCaption(caption_));
    }
    bar_->arrange();
}

std::string TToolButton::readShortCut() const {
    return shortcut().toString(QKeySequence::PortableText).toStdString();
}

// The button's own shortcut works while its window is active, even though the button takes
// no focus; a greyed button ignores it.
void TToolButton::writeShortCut(std::string keys) {
    setShortcut(QKeySequence(QString::fromStdString(keys), QKeySequence::PortableText));
}

void TToolButton::writeSeparatorWidth(int v) {
    separatorWidth_ = v;
    bar_->arrange();
}

} // namespace vcl
