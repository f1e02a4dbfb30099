#include "ToolBarAccessible.h"

#include "ToolBar.h"

namespace vcl {

ToolButtonAccessible::ToolButtonAccessible(TToolButton* button)
    : QAccessibleWidget(button, QAccessible::PushButton) {}

TToolButton* ToolButtonAccessible::button() const { return static_cast<TToolButton*>(widget()); }
bool ToolButtonAccessible::separator() const { return button()->Style == tbsSeparator; }

QAccessible::Role ToolButtonAccessible::role() const {
    return separator() ? QAccessible::Separator : QAccessible::PushButton;
}

QString ToolButtonAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name && !separator() && button()->accessibleName().isEmpty())
        return button()->text();
    return QAccessibleWidget::text(t);
}

QStringList ToolButtonAccessible::actionNames() const {
    if (separator() || !button()->isEnabled())
        return {};
    return {pressAction()};
}

void ToolButtonAccessible::doAction(const QString& name) {
    if (name == pressAction() && !separator() && button()->isEnabled())
        button()->animateClick();
}

QStringList ToolButtonAccessible::keyBindingsForAction(const QString& name) const {
    if (name != pressAction() || button()->shortcut().isEmpty())
        return {};
    return {button()->shortcut().toString(QKeySequence::NativeText)};
}

} // namespace vcl
