#include "Edit.h"

#include <QFocusEvent>
#include <QValidator>

namespace vcl {
namespace {

// Typed or pasted text goes in only up to its first line break, as in the single-line edit
// boxes of the system the library comes from: a break in a tag name would split one add into
// several list entries.
class SingleLine : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        qsizetype cut = -1;
        for (qsizetype i = 0; i < input.size() && cut < 0; ++i)
            if (input[i] == u'\r' || input[i] == u'\n')
                cut = i;
        if (cut < 0)
            return Acceptable;
        // The break came with the text just put in before the cursor; its rest goes too.
        qsizetype end = pos > cut ? pos : input.size();
        input.remove(cut, end - cut);
        pos = static_cast<int>(cut);
        return validate(input, pos);
    }
};

} // namespace

TEdit::TEdit(QWidget* parent, const char* name) : QLineEdit(containerOf(parent)), TControl(this) {
    setObjectName(QString::fromLatin1(name));
    setText(QString::fromLatin1(name));
    setValidator(new SingleLine(this));
    show();
}

void TEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    const bool back =
        returning_ && (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason);
    returning_ = false;
    if (reason != Qt::MouseFocusReason && !back)
        selectAll();
}

void TEdit::focusOutEvent(QFocusEvent* event) {
    returning_ =
        event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    QLineEdit::focusOutEvent(event);
}

} // namespace vcl
