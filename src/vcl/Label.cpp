#include "Label.h"

namespace vcl {

namespace {

// Rich text for a caption with an accelerator: the marked character is underlined.
QString labelText(const std::string& caption, bool* rich) {
    QString in = QString::fromStdString(caption);
    QString out;
    *rich = false;
    for (qsizetype i = 0; i < in.size(); ++i) {
        QChar c = in[i];
        if (c == u'&' && i + 1 < in.size()) {
            ++i;
            if (in[i] != u'&') {
                *rich = true;
                out +=
                    QStringLiteral("<u>") + QString(in[i]).toHtmlEscaped() + QStringLiteral("</u>");
                continue;
            }
            c = in[i];
        } else if (c == u'&') {
            continue;
        }
        out += QString(c).toHtmlEscaped();
    }
    return *rich ? out : displayCaption(caption);
}

} // namespace

TLabel::TLabel(QWidget* parent, const char* name) : QLabel(containerOf(parent)), TControl(this) {
    setObjectName(QString::fromLatin1(name));
    // Labels are opaque: whatever lies beneath is covered by the label's own background.
    setAutoFillBackground(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    writeCaption(name);
    show();
}

void TLabel::writeCaption(std::string v) {
    caption_ = std::move(v);
    bool rich = false;
    QString text = labelText(caption_, &rich);
    setTextFormat(rich ? Qt::RichText : Qt::PlainText);
    setText(text);
    fit();
}

void TLabel::writeAutoSize(bool v) {
    autoSize_ = v;
    fit();
}

void TLabel::writeFocusControl(TControl* control) {
    focusControl_ = control;
    setBuddy(control ? control->widget() : nullptr);
}

void TLabel::fit() {
    if (!autoSize_)
        return;
    int w = fontMetrics().horizontalAdvance(displayCaption(caption_));
    resize(w, height() > 0 ? height() : fontMetrics().height());
}

} // namespace vcl
