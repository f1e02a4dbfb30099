#pragma once

#include <QAccessibleWidget>

namespace vcl {

class TToolButton;

// A toolbar button, read as the gap it is when it is a separator. Its style is set after it
// is built, when a client may already have asked for it, so the role is looked up each time.
class ToolButtonAccessible : public QAccessibleWidget {
public:
    explicit ToolButtonAccessible(TToolButton* button);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

private:
    TToolButton* button() const;
    bool separator() const;
};

} // namespace vcl
