#pragma once

#include <QLabel>

namespace vcl {

// The note of a text pane (see TMemo::ShowNote): a strip of wrapped text in the tooltip's
// colours, between the text and the horizontal scroll bar. A click puts it away. A screen
// reader meets it as a notification, announced as it comes on the screen.
class MemoNote : public QLabel {
    Q_OBJECT
public:
    explicit MemoNote(QWidget* pane);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace vcl
