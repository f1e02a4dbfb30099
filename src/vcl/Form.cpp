#include "Form.h"

#include "Application.h"
#include "Label.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vcl {

namespace {

// The designer's frame metrics: where only the outer size is given, the client area is
// 8 x 27 pixels smaller (19 more under a menu bar); a fixed frame is one pixel thinner.
constexpr int kSizeableFrameWidth = 8;
constexpr int kSizeableFrameHeight = 27;
constexpr int kSingleFrameWidth = 6;
constexpr int kSingleFrameHeight = 25;
constexpr int kMenuBarHeight = 19;

class ClientWidget : public QWidget {
public:
    using QWidget::QWidget;
};

// Calls f with every control below container that is placed rather than docked, and the
// widget it is placed on.
void eachPlaced(QWidget* container, const std::function<void(TControl*, QWidget*)>& f) {
    for (QObject* child : container->children()) {
        auto* control = dynamic_cast<TControl*>(child);
        if (!control)
            continue;
        if (control->Align == alNone)
            f(control, container);
        eachPlaced(control->widget(), f);
    }
}

// A label sized to its caption keeps its size: a narrower one would cut the caption.
bool sizedByItself(TControl* control) {
    auto* label = dynamic_cast<TLabel*>(control);
    return label && label->AutoSize;
}

} // namespace

TForm::TForm(const char* name)
    : QWidget(nullptr, Qt::Window), TBounds(this), client_(new ClientWidget(this)) {
    setObjectName(QString::fromLatin1(name));
    client_->setObjectName(QStringLiteral("ClientArea"));
    // "MS Sans Serif", height -11: 11 pixels, 8 points at 96 dpi. Linux has no such font;
    // the fonts with Arial's metrics come closest to its widths, so captions fit their
    // buttons as designed (a wide fallback would clip "Примеры скриптов").
    static const bool substituted = [] {
        QFont::insertSubstitutions(
            QStringLiteral("MS Sans Serif"),
            {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial")});
        return true;
    }();
    (void)substituted;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    setWindowTitle(QString::fromLatin1(name));
}

TForm::~TForm() = default;

std::string TForm::readCaption() const { return windowTitle().toStdString(); }
void TForm::writeCaption(std::string v) { setWindowTitle(QString::fromStdString(v)); }

void TForm::writeLeft(int v) { move(v, pos().y()); }
void TForm::writeTop(int v) { move(pos().x(), v); }

void TForm::SetBounds(int left, int top, int width, int height) {
    move(left, top);
    resizeClient(width - frameWidth(), height - frameHeight());
}

int TForm::frameWidth() const {
    return borderStyle_ == bsNone     ? 0
           : borderStyle_ == bsSingle ? kSingleFrameWidth
                                      : kSizeableFrameWidth;
}
int TForm::frameHeight() const {
    int h = borderStyle_ == bsNone     ? 0
            : borderStyle_ == bsSingle ? kSingleFrameHeight
                                       : kSizeableFrameHeight;
    return h + (menuBar_ ? kMenuBarHeight : 0);
}
int TForm::menuHeight() const { return menuBar_ ? menuBar_->sizeHint().height() : 0; }

int TForm::readWidth() const { return readClientWidth() + frameWidth(); }
void TForm::writeWidth(int v) { resizeClient(v - frameWidth(), readClientHeight()); }
int TForm::readHeight() const { return readClientHeight() + frameHeight(); }
void TForm::writeHeight(int v) { resizeClient(readClientWidth(), v - frameHeight()); }
int TForm::readClientWidth() const { return client_->width(); }
void TForm::writeClientWidth(int v) { resizeClient(v, readClientHeight()); }
int TForm::readClientHeight() const { return client_->height(); }
void TForm::writeClientHeight(int v) { resizeClient(readClientWidth(), v); }

void TForm::resizeClient(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    QSize size(width, height + menuHeight());
    if (borderStyle_ == bsSingle)
        setFixedSize(size);
    else
        resize(size);
    layoutChildren();
}

void TForm::writeBorderStyle(TFormBorderStyle v) {
    int w = readClientWidth();
    int h = readClientHeight();
    borderStyle_ = v;
    Qt::WindowFlags flags = Qt::Window;
    if (v == bsNone)
        flags |= Qt::FramelessWindowHint;
    setWindowFlags(flags);
    if (v != bsSingle) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    resizeClient(w, h);
}

void TForm::setMenuBar(QMenuBar* bar) {
    int w = readClientWidth();
    int h = readClientHeight();
    menuBar_ = bar;
    menuBar_->setParent(this);
    menuBar_->show();
    resizeClient(w, h);
}

void TForm::layoutChildren() {
    int top = menuHeight();
    if (menuBar_)
        menuBar_->setGeometry(0, 0, width(), top);
    client_->setGeometry(0, top, width(), std::max(0, height() - top));
    realign(client_);
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
    raiseEvent(OnResize, this);
}

void TForm::DoCreate() { raiseEvent(OnCreate, this); }

bool TForm::CloseQuery() {
    bool canClose = true;
    return raiseEvent(OnCloseQuery, this, canClose) && canClose;
}

bool TForm::DoEndSession() { return raiseEvent(OnEndSession, this); }

void TForm::Show() {
    if (isHidden()) {
        // OnShow runs before the window is on the screen; a failure there is shown and the
        // window still comes up.
        raiseEvent(OnShow, this);
        if (Application && Application->Terminated)
            return;
        if (!shownBefore_) {
            if (position_ == poDesktopCenter) {
                if (QScreen* screen = QGuiApplication::primaryScreen()) {
                    QRect desk = screen->geometry();
                    move(desk.center() - QPoint(width() / 2, height() / 2));
                }
            }
            fitToScreen();
            becomeOwned();
        }
        shownBefore_ = true;
        QWidget::show();
    }
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

// The designed place and size are in pixels at 96 dpi; on a smaller or more densely scaled
// screen they may not fit, and a window whose title bar is off the screen cannot be moved
// back by the user.
void TForm::fitToScreen() {
    QScreen* screen = QGuiApplication::screenAt(pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    setScreen(screen);
    const QRect area = screen->availableGeometry();
    // The frame is not known before the window is first shown: the designer's is assumed.
    const int frameW = frameWidth();
    const int frameH = frameHeight() - (menuBar_ ? kMenuBarHeight : 0);
    const int w = std::max(0, std::min(width(), area.width() - frameW));
    const int h = std::max(0, std::min(height(), area.height() - frameH));
    if (w != width() || h != height()) {
        const bool narrower = w < width();
        const bool lower = h < height();
        if (borderStyle_ == bsSingle)
            setFixedSize(w, h);
        else
            resize(w, h);
        layoutChildren();
        fitControls(narrower, lower);
    }
    const int x = std::max(area.left(), std::min(pos().x(), area.right() + 1 - (w + frameW)));
    const int y = std::max(area.top(), std::min(pos().y(), area.bottom() + 1 - (h + frameH)));
    if (QPoint(x, y) != pos())
        move(x, y);
}

// A window shrunk to fit its screen would leave the controls placed near its far edges outside
// it, scroll bars and all. They are drawn together instead, each place and size scaled by one
// factor in each direction the window shrank, the least that brings the farthest control of
// any container inside it; so their order and the gaps between them stay as designed. Docked
// controls follow the window already.
void TForm::fitControls(bool narrower, bool lower) {
    double fx = 1, fy = 1;
    eachPlaced(client_, [&](TControl* c, QWidget* on) {
        if (sizedByItself(c))
            return;
        const QRect r = c->widget()->geometry();
        if (narrower && r.right() + 1 > on->width() && r.right() + 1 > 0)
            fx = std::min(fx, double(on->width()) / double(r.right() + 1));
        if (lower && r.bottom() + 1 > on->height() && r.bottom() + 1 > 0)
            fy = std::min(fy, double(on->height()) / double(r.bottom() + 1));
    });
    if (fx >= 1 && fy >= 1)
        return;
    auto scaled = [](int v, double f) { return int(std::floor(v * f)); };
    eachPlaced(client_, [&](TControl* c, QWidget* on) {
        QWidget* w = c->widget();
        const QRect r = w->geometry();
        int left = scaled(r.left(), fx), top = scaled(r.top(), fy);
        int right = scaled(r.right() + 1, fx), bottom = scaled(r.bottom() + 1, fy);
        if (sizedByItself(c)) {
            right = left + r.width();
            bottom = top + r.height();
        }
        // Whatever rounding or a caption's own size leaves outside is moved or cut to fit.
        const int dx = std::min(0, on->width() - right), dy = std::min(0, on->height() - bottom);
        left = std::max(0, left + dx);
        top = std::max(0, top + dy);
        right = std::min(on->width(), right + dx);
        bottom = std::min(on->height(), bottom + dy);
        w->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
    });
}

void TForm::writeEscapeHides(bool v) {
    if (v == readEscapeHides())
        return;
    if (!v) {
        delete escapeHides_;
        escapeHides_ = nullptr;
        return;
    }
    escapeHides_ = new QAction(this);
    escapeHides_->setShortcut(QKeySequence(Qt::Key_Escape));
    escapeHides_->setShortcutContext(Qt::WindowShortcut);
    connect(escapeHides_, &QAction::triggered, this, [this] { Close(); });
    addAction(escapeHides_);
}

// Every other window belongs to the main one, so that the desktop lists the program once and
// minimises them with it. X11 window managers learn that only of a window typed as a
// dialog; it keeps its frame buttons.
void TForm::becomeOwned() {
    TForm* owner = Application ? Application->MainForm() : nullptr;
    if (!owner || owner == this)
        return;
    setWindowFlags(borderStyle_ == bsNone
                       ? Qt::Dialog | Qt::FramelessWindowHint
                       : Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    owner->winId();
    winId();
    windowHandle()->setTransientParent(owner->windowHandle());
}

int TForm::ShowModal() {
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    Show();
    if (modalResult_ == mrNone && isVisible() && !(Application && Application->Terminated)) {
        QEventLoop loop;
        modalLoop_ = &loop;
        loop.exec(QEventLoop::DialogExec);
        modalLoop_ = nullptr;
    }
    QWidget::hide();
    setWindowModality(Qt::NonModal);
    return modalResult_;
}

void TForm::writeModalResult(int v) {
    modalResult_ = v;
    if (v != mrNone && modalLoop_)
        modalLoop_->quit();
}

void TForm::Close() { QWidget::close(); }
void TForm::Hide() { QWidget::hide(); }

void TForm::closeEvent(QCloseEvent* event) {
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    if (modalLoop_ && modalResult_ == mrNone)
        writeModalResult(mrCancel);
}

} // namespace vcl
