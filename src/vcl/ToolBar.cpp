#include "ToolBar.h"

#include "Application.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>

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
    showCaption();
}

// A button narrower than its caption (a window drawn together to fit a small screen) shows as
// much of it as fits, and the whole of it as its tip and to a screen reader.
void TToolButton::showCaption() {
    QString shown;
    QString whole;
    if (style_ == tbsButton) {
        whole = displayCaption(caption_);
        shown = whole;
        // The least room around a caption that still leaves it clear of the button's edges.
        constexpr int kPadding = 6;
        const QFontMetrics metrics(font());
        if (width() > 0 && metrics.horizontalAdvance(whole) + kPadding > width())
            shown = metrics.elidedText(whole, Qt::ElideRight, std::max(0, width() - kPadding));
    }
    if (shown == text())
        return;
    // Setting a text sets the button's key to its mnemonic: the key it has is kept.
    const QKeySequence key = shortcut();
    setText(shown);
    setShortcut(key);
    const bool cut = shown != whole;
    setToolTip(cut ? whole : QString());
    setAccessibleName(cut ? whole : QString());
}

void TToolButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        showCaption();
}

void TToolButton::writeStyle(TToolButtonStyle v) {
    style_ = v;
    if (v == tbsSeparator)
        setEnabled(false);
    showCaption();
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
