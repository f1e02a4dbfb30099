#pragma once

#include "Controls.h"

#include <QAction>
#include <QMenuBar>

#include <vector>

class QMenu;

namespace vcl {

class TForm;
class TMenuItem;

// The form's menu bar. Items give themselves accelerator letters, separately on the bar and
// in each submenu; captions carry no marks of their own. F10, like Alt, takes the keyboard
// into the bar.
class TMainMenu : public QMenuBar {
    Q_OBJECT
public:
    TMainMenu(TForm* form, const char* name);

    const std::vector<TMenuItem*>& items() const { return items_; }

private:
    friend class TMenuItem;
    void add(TMenuItem* item);
    void relabel();
    void toggleKeyboardFocus();

    TForm* form_;
    std::vector<TMenuItem*> items_;
};

// A menu item: on the bar it acts when clicked unless it has a submenu, which it then opens.
class TMenuItem : public QAction {
    Q_OBJECT
public:
    TMenuItem(TMainMenu* menu, const char* name);
    TMenuItem(TMenuItem* parent, const char* name);

    Property<TMenuItem, std::string> Caption{this, &TMenuItem::readCaption,
                                             &TMenuItem::writeCaption};
    Property<TMenuItem, bool> Enabled{this, &TMenuItem::readEnabled, &TMenuItem::writeEnabled};
    TNotifyEvent OnClick;

    const std::vector<TMenuItem*>& items() const { return items_; }
    QMenu* submenu() const { return submenu_; }

private:
    friend class TMainMenu;
    void init(const char* name);
    void add(TMenuItem* item);
    void relabelSiblings();
    static void relabel(const std::vector<TMenuItem*>& items);
    std::string readCaption() const { return caption_; }
    void writeCaption(std::string v);
    bool readEnabled() const { return isEnabled(); }
    void writeEnabled(bool v) { setEnabled(v); }

    std::string caption_;
    TMainMenu* bar_ = nullptr;
    TMenuItem* parentItem_ = nullptr;
    QMenu* submenu_ = nullptr;
    std::vector<TMenuItem*> items_;
};

} // namespace vcl
