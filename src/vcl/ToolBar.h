#pragma once

#include "Controls.h"

#include <QToolButton>
#include <QWidget>

#include <vector>

namespace vcl {

class TToolButton;

// A row of fixed-size, text-only buttons left to right in the order they were made, with
// a single edge line along the top. The bar and its buttons take no focus.
class TToolBar : public QWidget, public TControl {
    Q_OBJECT
public:
    TToolBar(QWidget* parent, const char* name);

    Property<TToolBar, int> ButtonWidth{this, &TToolBar::readButtonWidth,
                                        &TToolBar::writeButtonWidth};
    Property<TToolBar, int> ButtonHeight{this, &TToolBar::readButtonHeight,
                                         &TToolBar::writeButtonHeight};

    const std::vector<TToolButton*>& buttons() const { return buttons_; }
    void arrange();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TToolButton;
    void add(TToolButton* button) {
        buttons_.push_back(button);
        arrange();
    }
    int readButtonWidth() const { return buttonWidth_; }
    void writeButtonWidth(int v);
    int readButtonHeight() const { return buttonHeight_; }
    void writeButtonHeight(int v);

    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
    std::vector<TToolButton*> buttons_;
};

enum TToolButtonStyle { tbsButton, tbsSeparator };

class TToolButton : public QToolButton, public TControl {
    Q_OBJECT
public:
    TToolButton(TToolBar* bar, const char* name);

    Property<TToolButton, std::string> Caption{this, &TToolButton::readCaption,
                                               &TToolButton::writeCaption};
    Property<TToolButton, TToolButtonStyle> Style{this, &TToolButton::readStyle,
                                                  &TToolButton::writeStyle};
    // A separator's own width; a button takes the bar's ButtonWidth.
    Property<TToolButton, int> SeparatorWidth{this, &TToolButton::readSeparatorWidth,
                                              &TToolButton::writeSeparatorWidth};
    // A key that presses the button from anywhere in its window, in portable text
    // ("Ctrl+O", "F1"); empty for none.
    Property<TToolButton, std::string> ShortCut{this, &TToolButton::readShortCut,
                                                &TToolButton::writeShortCut};
    TNotifyEvent OnClick;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showCaption();
    std::string readCaption() const { return caption_; }
    void writeCaption(std::string v);
    TToolButtonStyle readStyle() const { return style_; }
    void writeStyle(TToolButtonStyle v);
    int readSeparatorWidth() const { return separatorWidth_; }
    void writeSeparatorWidth(int v);
    std::string readShortCut() const;
    void writeShortCut(std::string keys);

    TToolBar* bar_;
    std::string caption_;
    TToolButtonStyle style_ = tbsButton;
    int separatorWidth_ = 8;
};

} // namespace vcl
