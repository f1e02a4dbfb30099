#include "Edit.h"

namespace vcl {

TEdit::TEdit(QWidget* parent, const char* name)
    : QLineEdit(containerOf(parent)), TControl(this), Text(this, &TEdit::getText, &TEdit::setText) {
    setObjectName(QString::fromLatin1(name));
    QLineEdit::setText(QString::fromLatin1(name));
    show();
}

} // namespace vcl
