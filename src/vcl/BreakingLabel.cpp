#include "BreakingLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vcl {

BreakingLabel* BreakingLabel::replace(QLabel* like) {
    QWidget* owner = like->parentWidget();
    auto* label = new BreakingLabel(like->text(), owner);
    label->setAlignment(like->alignment());
    label->setContentsMargins(like->contentsMargins());
    label->setSizePolicy(like->sizePolicy());
    label->setFont(like->font());
    const QString name = like->objectName();
    like->setObjectName(QString());
    label->setObjectName(name);
    if (owner && owner->layout())
        delete owner->layout()->replaceWidget(like, label);
    like->hide();
    return label;
}

BreakingLabel::BreakingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::NoTextInteraction); // this label does its own selecting
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
}

int BreakingLabel::lay(int width, QPainter* painter, QPoint origin, const QPoint* at,
                       int* index) const {
    qreal y = 0;
    int start = 0; // of the paragraph within the text
    const QStringList paragraphs = text().split(u'\n');
    for (int p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs[p];
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y));
            if (at && index && (at->y() >= y || (p == 0 && line.lineNumber() == 0)))
                *index = start + line.xToCursor(at->x());
            y += line.height();
        }
        layout.endLayout();
        if (painter) {
            QVector<QTextLayout::FormatRange> selection;
            const int from = std::max(from_ - start, 0);
            const int to = std::min(to_ - start, static_cast<int>(paragraph.size()));
            if (to > from) {
                QTextLayout::FormatRange range;
                range.start = from;
                range.length = to - from;
                range.format.setBackground(palette().brush(QPalette::Highlight));
                range.format.setForeground(palette().brush(QPalette::HighlightedText));
                selection.push_back(range);
            }
            layout.draw(painter, origin, selection);
        }
        start += static_cast<int>(paragraph.size()) + 1;
    }
    return static_cast<int>(std::ceil(y));
}

int BreakingLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return lay(width - m.left() - m.right(), nullptr) + m.top() + m.bottom();
}

QSize BreakingLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    int widest = 0;
    for (const QString& line : text().split(u'\n'))
        widest = std::max(widest, fontMetrics().horizontalAdvance(line));
    const int width = widest + 1 + m.left() + m.right();
    return {width, heightForWidth(width)};
}

void BreakingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect r = contentsRect();
    lay(r.width(), &painter, r.topLeft());
}

int BreakingLabel::indexAt(const QPoint& point) const {
    const QRect r = contentsRect();
    const QPoint at = point - r.topLeft();
    int index = 0;
    lay(r.width(), nullptr, {}, &at, &index);
    return std::clamp(index, 0, static_cast<int>(text().size()));
}

QString BreakingLabel::selected() const { return text().mid(from_, to_ - from_); }

void BreakingLabel::copy() const {
    if (to_ > from_)
        QApplication::clipboard()->setText(selected());
}

void BreakingLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    anchor_ = from_ = to_ = indexAt(event->position().toPoint());
    update();
}

void BreakingLabel::mouseMoveEvent(QMouseEvent* event) {
    if (anchor_ < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    const int at = indexAt(event->position().toPoint());
    from_ = std::min(anchor_, at);
    to_ = std::max(anchor_, at);
    update();
}

void BreakingLabel::mouseReleaseEvent(QMouseEvent* event) {
    mouseMoveEvent(event);
    anchor_ = -1;
    // As X11 programs do, what is selected with the mouse can be pasted with the middle button.
    if (to_ > from_ && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(selected(), QClipboard::Selection);
}

void BreakingLabel::mouseDoubleClickEvent(QMouseEvent*) {
    from_ = 0;
    to_ = static_cast<int>(text().size());
    update();
}

void BreakingLabel::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
    } else if (event->matches(QKeySequence::SelectAll)) {
        mouseDoubleClickEvent(nullptr);
        event->accept();
    } else {
        QLabel::keyPressEvent(event);
    }
}

void BreakingLabel::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Копировать"), this, [this] { copy(); })->setEnabled(to_ > from_);
    menu.addAction(QStringLiteral("Выделить все"), this,
                   [this] { mouseDoubleClickEvent(nullptr); });
    menu.exec(event->globalPos());
}

} // namespace vcl
