#pragma once

#include "Controls.h"

#include <QWidget>

class QAction;
class QEventLoop;
class QMenuBar;

namespace vcl {

enum TFormBorderStyle { bsSizeable, bsSingle, bsNone };
enum TPosition { poDesigned, poDesktopCenter };
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

// Asked before a form closes; setting CanClose to false keeps it open.
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A top-level window. Left and Top place its frame; Width and Height are the outer size as
// the designer measured it (frame, title bar and menu bar included), ClientWidth and
// ClientHeight the area that the controls are placed on. Every form is created hidden.
class TForm : public QWidget, public TBounds {
    Q_OBJECT
public:
    explicit TForm(const char* name);
    ~TForm() override;

    Property<TForm, std::string> Caption{this, &TForm::readCaption, &TForm::writeCaption};
    Property<TForm, int> ClientWidth{this, &TForm::readClientWidth, &TForm::writeClientWidth};
    Property<TForm, int> ClientHeight{this, &TForm::readClientHeight, &TForm::writeClientHeight};
    Property<TForm, TFormBorderStyle> BorderStyle{this, &TForm::readBorderStyle,
                                                  &TForm::writeBorderStyle};
    Property<TForm, TPosition> Position{this, &TForm::readPosition, &TForm::writePosition};
    Property<TForm, int> ModalResult{this, &TForm::readModalResult, &TForm::writeModalResult};
    ReadOnlyProperty<TForm, bool> Visible{this, &TForm::readVisible};
    // Esc hides the window, as it puts away a reference window that was looked at.
    Property<TForm, bool> EscapeHides{this, &TForm::readEscapeHides, &TForm::writeEscapeHides};

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    // The client area changed its size; a window that lays out its own controls does it here.
    TNotifyEvent OnResize;
    TCloseQueryEvent OnCloseQuery;
    // The session ends and no one may be asked anything: the last chance to keep data.
    TNotifyEvent OnEndSession;

    // Non-modal show: runs OnShow if the form was hidden, then shows it, brings it to the
    // front and activates it.
    void Show();
    // Shows the form modal for the whole program until ModalResult is set or it is closed;
    // returns the modal result.
    int ShowModal();
    // The main form's close ends the program; any other form is hidden and keeps its state.
    void Close();
    void Hide();

    QWidget* ClientArea() const { return client_; }
    QWidget* container() const override { return client_; }
    void SetBounds(int left, int top, int width, int height) override;
    // Called by TMainMenu: the menu bar sits above the client area.
    void setMenuBar(QMenuBar* bar);
    // Runs OnCreate; TApplication::CreateForm calls it once the form is complete.
    void DoCreate();
    // Runs OnCloseQuery; false when the form is to stay open, a failure in it included.
    bool CloseQuery();
    // Runs OnEndSession; false when it failed (and the failure was shown).
    bool DoEndSession();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void writeLeft(int v) override;
    void writeTop(int v) override;
    int readWidth() const override;
    void writeWidth(int v) override;
    int readHeight() const override;
    void writeHeight(int v) override;

private:
    std::string readCaption() const;
    void writeCaption(std::string v);
    int readClientWidth() const;
    void writeClientWidth(int v);
    int readClientHeight() const;
    void writeClientHeight(int v);
    TFormBorderStyle readBorderStyle() const { return borderStyle_; }
    void writeBorderStyle(TFormBorderStyle v);
    TPosition readPosition() const { return position_; }
    void writePosition(TPosition v) { position_ = v; }
    int readModalResult() const { return modalResult_; }
    void writeModalResult(int v);
    bool readVisible() const { return isVisible(); }
    bool readEscapeHides() const { return escapeHides_ != nullptr; }
    void writeEscapeHides(bool v);

    int frameWidth() const;
    int frameHeight() const;
    int menuHeight() const;
    void resizeClient(int width, int height);
    void layoutChildren();
    void fitToScreen();
    void fitControls(bool narrower, bool lower);
    void becomeOwned();

    QWidget* client_;
    QMenuBar* menuBar_ = nullptr;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TPosition position_ = poDesigned;
    int modalResult_ = mrNone;
    QEventLoop* modalLoop_ = nullptr;
    bool shownBefore_ = false;
    QAction* escapeHides_ = nullptr;
};

} // namespace vcl
