#pragma once

#include "Controls.h"

#include <QWidget>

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
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(const char* name);
    ~TForm() override;

    Property<TForm, std::string> Caption;
    Property<TForm, int> Left;
    Property<TForm, int> Top;
    Property<TForm, int> Width;
    Property<TForm, int> Height;
    Property<TForm, int> ClientWidth;
    Property<TForm, int> ClientHeight;
    Property<TForm, TFormBorderStyle> BorderStyle;
    Property<TForm, TPosition> Position;
    Property<TForm, int> ModalResult;
    ReadOnlyProperty<TForm, bool> Visible;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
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

private:
    std::string getCaption() const;
    void setCaption(std::string v);
    int getLeft() const;
    void setLeft(int v);
    int getTop() const;
    void setTop(int v);
    int getWidth() const;
    void setWidth(int v);
    int getHeight() const;
    void setHeight(int v);
    int getClientWidth() const;
    void setClientWidth(int v);
    int getClientHeight() const;
    void setClientHeight(int v);
    TFormBorderStyle getBorderStyle() const { return borderStyle_; }
    void setBorderStyle(TFormBorderStyle v);
    TPosition getPosition() const { return position_; }
    void setPosition(TPosition v) { position_ = v; }
    int getModalResult() const { return modalResult_; }
    void setModalResult(int v);
    bool getVisible() const { return isVisible(); }

    int frameWidth() const;
    int frameHeight() const;
    int menuHeight() const;
    void resizeClient(int width, int height);
    void layoutChildren();
    void fitToScreen();
    void becomeOwned();

    QWidget* client_;
    QMenuBar* menuBar_ = nullptr;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TPosition position_ = poDesigned;
    int modalResult_ = mrNone;
    QEventLoop* modalLoop_ = nullptr;
    bool shownBefore_ = false;
};

} // namespace vcl
