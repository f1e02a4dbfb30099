#pragma once

#include <QLabel>

namespace vcl {

// A label whose text breaks between words where it can and anywhere where a word is wider
// than a line, as a long path is: a QLabel breaks only between words and cuts such a path off
// at its edge. Nothing is added to the text to let it break, so a screen reader and a copy get
// it as it is. Its text can be selected with the mouse and copied (Ctrl+C or its menu), as a
// message box's can.
class BreakingLabel : public QLabel {
    Q_OBJECT
public:
    // Takes like's place in its layout, with its text, font, margins and alignment; like
    // stays with its owner, hidden.
    static BreakingLabel* replace(QLabel* like);

    explicit BreakingLabel(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // As wide as the text on lines of its own; a layout narrows that to what fits.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QString selected() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Lays the text out at the width: its height; draws it at origin with a painter; with at,
    // also the index of the character nearest to that point.
    int lay(int width, QPainter* painter, QPoint origin = {}, const QPoint* at = nullptr,
            int* index = nullptr) const;
    int indexAt(const QPoint& point) const;
    void copy() const;

    int anchor_ = -1;
    int from_ = 0, to_ = 0; // the selection
};

} // namespace vcl
