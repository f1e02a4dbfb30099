#include "Menus.h"

#include "Application.h"
#include "Form.h"

#include <core/MenuAccelerators.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleOptionMenuItem>

namespace vcl {

namespace {

// The style draws a bar's item highlighted only while its menu is open, so after F10 or Alt
// nothing showed which item the keyboard was on: the item the bar has active is drawn as an
// open one is, whether its menu is open or not.
class BarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && (item->state & State_Selected) &&
            (item->state & State_Enabled) && !(item->state & State_Sunken)) {
            QStyleOptionMenuItem active = *item;
            active.state |= State_Sunken;
            QProxyStyle::drawControl(element, &active, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

TMainMenu::TMainMenu(TForm* form, const char* name) : QMenuBar(form), form_(form) {
    setObjectName(QString::fromLatin1(name));
    // A style of its own kind rather than the application's, which the proxy would own.
    auto* style = new BarStyle(QApplication::style()->name());
    style->setParent(this);
    setStyle(style);
    // The bar is the window's own, whatever the desktop would rather do with it.
    setNativeMenuBar(false);
    form_->setMenuBar(this);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), form_);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, &TMainMenu::toggleKeyboardFocus);
}

// F10 does what a lone Alt does: into the menu bar with the first item highlighted, or back
// out again. The bar keeps that mode to itself, so the Alt key is played to it. A key event
// of a modifier key reports its own modifier flipped, so the press is made without Alt and
// the release with it, as the keyboard sends them.
void TMainMenu::toggleKeyboardFocus() {
    QKeyEvent alt(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(form_, &alt);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(form_, &release);
}

void TMainMenu::add(TMenuItem* item) {
    items_.push_back(item);
    addAction(item);
    relabel();
}

void TMainMenu::relabel() {
    TMenuItem::relabel(items_);
    form_->setMenuBar(this);
}

TMenuItem::TMenuItem(TMainMenu* menu, const char* name) : QAction(menu), bar_(menu) {
    init(name);
    menu->add(this);
}

TMenuItem::TMenuItem(TMenuItem* parent, const char* name) : QAction(parent), parentItem_(parent) {
    init(name);
    parent->add(this);
}

void TMenuItem::init(const char* name) {
    setObjectName(QString::fromLatin1(name));
    caption_ = name;
    connect(this, &QAction::triggered, this, [this] { raiseEvent(OnClick, this); });
}

void TMenuItem::add(TMenuItem* item) {
    if (!submenu_) {
        submenu_ = new QMenu();
        submenu_->setObjectName(objectName() + QStringLiteral("Menu"));
        QMenu* submenu = submenu_;
        connect(this, &QObject::destroyed, [submenu] { delete submenu; });
        setMenu(submenu_);
    }
    items_.push_back(item);
    submenu_->addAction(item);
    relabel(items_);
}

void TMenuItem::writeCaption(std::string v) {
    caption_ = std::move(v);
    relabelSiblings();
}

void TMenuItem::relabelSiblings() {
    if (bar_)
        bar_->relabel();
    else if (parentItem_)
        relabel(parentItem_->items_);
}

// Qt reads "&" as the accelerator mark: the captions' own ampersands are doubled and one
// mark goes before the letter that the menu's rule gives.
void TMenuItem::relabel(const std::vector<TMenuItem*>& items) {
    std::vector<std::u16string> captions;
    captions.reserve(items.size());
    for (TMenuItem* item : items) {
        QString text = QString::fromStdString(item->caption_);
        captions.emplace_back(reinterpret_cast<const char16_t*>(text.utf16()),
                              static_cast<std::size_t>(text.size()));
    }
    std::vector<int> positions = core::menuAcceleratorPositions(captions);
    for (std::size_t i = 0; i < items.size(); ++i) {
        QString label;
        const std::u16string& caption = captions[i];
        for (std::size_t c = 0; c < caption.size(); ++c) {
            if (static_cast<int>(c) == positions[i])
                label += u'&';
            label += QChar(caption[c]);
            if (caption[c] == u'&')
                label += u'&';
        }
        items[i]->setText(label);
    }
}

} // namespace vcl
