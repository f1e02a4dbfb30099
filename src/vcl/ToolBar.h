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

    Property<TToolBar, int> ButtonWidth;
    Property<TToolBar, int> ButtonHeight;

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
    int getButtonWidth() const { return buttonWidth_; }
    void setButtonWidth(int v);
    int getButtonHeight() const { return buttonHeight_; }
    void setButtonHeight(int v);

    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
    std::vector<TToolButton*> buttons_;
};

enum TToolButtonStyle { tbsButton, tbsSeparator };

class TToolButton : public QToolButton, public TControl {
    Q_OBJECT
public:
    TToolButton(TToolBar* bar, const char* name);

    Property<TToolButton, std::string> Caption;
    Property<TToolButton, TToolButtonStyle> Style;
    // A separator's own width; a button takes the bar's ButtonWidth.
    Property<TToolButton, int> SeparatorWidth;
    // A key that presses the button from anywhere in its window, in portable text
    // ("Ctrl+O", "F1"); empty for none.
    Property<TToolButton, std::string> ShortCut;
    TNotifyEvent OnClick;

private:
    std::string getCaption() const { return caption_; }
    void setCaption(std::string v);
    TToolButtonStyle getStyle() const { return style_; }
    void setStyle(TToolButtonStyle v);
    int getSeparatorWidth() const { return separatorWidth_; }
    void setSeparatorWidth(int v);
    std::string shortCutText() const;
    void assignShortCut(std::string keys);

    TToolBar* bar_;
    std::string caption_;
    TToolButtonStyle style_ = tbsButton;
    int separatorWidth_ = 8;
};

} // namespace vcl
