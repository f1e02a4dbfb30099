// The toolkit's one accessibility factory: each control that a screen reader needs to see
// otherwise than Qt shows it has its accessible interface beside it (ListBoxAccessible,
// ToolBarAccessible, MemoAccessible, MemoNoteAccessible); windows, panels and toolbars only
// report their role. As Qt's own widget factory, it is installed when the application object
// is made, before any control exists, and no control calls into it.
#include "Form.h"
#include "ListBox.h"
#include "ListBoxAccessible.h"
#include "Memo.h"
#include "MemoAccessible.h"
#include "MemoNote.h"
#include "MemoNoteAccessible.h"
#include "Panel.h"
#include "ToolBar.h"
#include "ToolBarAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>

namespace vcl {

namespace {

// Asked for each class of an object, most derived first; the first answer is kept for it.
QAccessibleInterface* accessibleFor(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (auto* list = qobject_cast<TListBox*>(object))
        return new ListBoxAccessible(list);
    if (auto* memo = qobject_cast<TMemo*>(object))
        return new MemoAccessible(memo);
    if (auto* note = qobject_cast<MemoNote*>(object))
        return new MemoNoteAccessible(note);
    if (auto* button = qobject_cast<TToolButton*>(object))
        return new ToolButtonAccessible(button);
    if (auto* form = qobject_cast<TForm*>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    if (auto* panel = qobject_cast<TPanel*>(object))
        return new QAccessibleWidget(panel, QAccessible::Pane);
    if (auto* bar = qobject_cast<TToolBar*>(object))
        return new QAccessibleWidget(bar, QAccessible::ToolBar);
    return nullptr;
}

void installAccessibility() { QAccessible::installFactory(accessibleFor); }

Q_COREAPP_STARTUP_FUNCTION(installAccessibility)

} // namespace

} // namespace vcl

// Named in the link of every program that uses the toolkit (see CMakeLists.txt): nothing calls
// into this file, so without it the linker would leave the factory out of the program.
extern "C" {
extern const int tegoplet_vcl_accessibility;
const int tegoplet_vcl_accessibility = 1;
}
