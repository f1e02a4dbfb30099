#pragma once

#include "Controls.h"

#include <QLineEdit>

namespace vcl {

// A single-line edit box; Text is UTF-8.
class TEdit : public QLineEdit, public TControl {
    Q_OBJECT
public:
    TEdit(QWidget* parent, const char* name);

    Property<TEdit, std::string> Text;

private:
    std::string getText() const { return text().toStdString(); }
    void setText(std::string v) { QLineEdit::setText(QString::fromStdString(v)); }
};

} // namespace vcl
