#pragma once

#include <QLayout>
#include <QList>

namespace vcl {

// The controls docked in one container, laid out along its edges: those docked at the top
// first, downwards from the top edge, each as wide as the room left and as high as it is;
// then those at the bottom, upwards from the bottom edge; then the left and the right ones, as
// high as the room left; and the one that fills takes whatever room is left. Along one edge
// they stack in the order they were made. A hidden control takes no room.
//
// Qt runs the layout when the container is resized while shown. A hidden window gets its
// resize events only when it is shown, so the toolkit also runs it itself (arrange) wherever
// a size or a docking changes, so that a window is laid out before it is first seen.
class DockLayout : public QLayout {
    Q_OBJECT
public:
    enum Edge { Top, Bottom, Left, Right, Fill };

    // The layout of the container's docked controls, made with the first one.
    static DockLayout* of(QWidget* container);
    // The container's docked controls laid out now, where it has any.
    static void arrangeIn(QWidget* container);

    ~DockLayout() override;

    // Docks widget, a child of the container, along edge; a docked one moves to it.
    void dock(QWidget* widget, Edge edge);
    // widget keeps the place it has and is no longer moved.
    void undock(QWidget* widget);
    void arrange();

    // An item given without an edge fills.
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    void setGeometry(const QRect& rect) override;
    // The size that holds every docked control at the size it has.
    QSize sizeHint() const override;
    // Docked controls shrink to nothing rather than hold their container open.
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;

private:
    explicit DockLayout(QWidget* container);
    void place(QRect room);

    struct Docked {
        QLayoutItem* item;
        Edge edge;
    };
    QList<Docked> docked_; // in the order their controls were made
};

} // namespace vcl
