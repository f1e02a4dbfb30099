#pragma once

#include "Controls.h"

#include <QLineEdit>

namespace vcl {

// A single-line edit box; Text is UTF-8. Its text is selected whenever the focus comes to it
// other than by a mouse click, so that typing replaces it.
class TEdit : public QLineEdit, public TControl {
    Q_OBJECT
public:
    TEdit(QWidget* parent, const char* name);

    Property<TEdit, std::string> Text{this, &TEdit::readText, &TEdit::writeText};

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::string readText() const { return text().toStdString(); }
    void writeText(std::string v) { setText(QString::fromStdString(v)); }

    // The focus left only with its window or for a context menu, and comes back to where the
    // caret was.
    bool returning_ = false;
};

} // namespace vcl
