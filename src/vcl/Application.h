#pragma once

#include "Property.h"

#include <core/Exceptions.h>
#include <core/Posix.h>
#include <core/Seam.h>

#include <QObject>
#include <QTranslator>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vcl {

class TForm;

// Shows the error box; tests record the texts instead.
using ErrorBox = std::function<void(const std::string& caption, const std::string& text)>;
extern core::Seam<ErrorBox> errorBoxSeam;

// The error box for a failure's message: the full-stop rule, the application title as
// caption, error icon, one OK button, modal for the whole program. Never throws.
void showException(std::string_view message) noexcept;

// The one way from an event to a handler: every failure is caught here and shown, so no
// exception ever unwinds into Qt. False when the handler failed.
template <class F> bool dispatch(F&& handler) noexcept {
    try {
        handler();
        return true;
    } catch (const core::Exception& e) {
        showException(e.message());
    } catch (const std::bad_alloc&) {
        showException(core::outOfMemory().message());
    } catch (const std::exception& e) {
        showException(e.what());
    } catch (...) {
        showException("Unknown failure");
    }
    return false;
}

// Raises an event: its handler, where one is set, runs through dispatch. False when the
// handler failed.
template <class Handler, class... Args>
bool raiseEvent(const Handler& handler, Args&&... args) noexcept {
    return dispatch([&] {
        if (handler)
            handler(std::forward<Args>(args)...);
    });
}

// The buttons and answers of TApplication::MessageBox, as Windows numbers them.
enum : int {
    MB_OK = 0x0,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// The title taken from the real file name of the running executable.
std::string processTitle();

class TApplication : public QObject {
    Q_OBJECT
public:
    // Needs a QApplication; sets the global Application.
    TApplication();
    ~TApplication()
        override; // destroys the forms, last created first, and empties their references

    ReadOnlyProperty<TApplication, std::string> Title{this, &TApplication::readTitle};
    ReadOnlyProperty<TApplication, bool> Terminated{this, &TApplication::readTerminated};

    // Settles what saves and appends killed in an earlier run left, before anything else,
    // and tells the user of a file kept beside one that was changed since.
    void Initialize();

    // Sets reference once the form is built, so that no one reaches half a form; the first
    // form created is the main form. OnCreate runs after that, once everything carries its
    // designed value, and reaches the form through its reference. A failure is shown and
    // creation goes on.
    template <class T> void CreateForm(T*& reference) {
        static_assert(std::is_base_of_v<TForm, T>);
        T* form = nullptr;
        dispatch([&] { form = new T(); });
        if (!form)
            return;
        reference = form;
        adopt(form, [&reference] { reference = nullptr; });
    }

    // Shows the main form, then runs the event loop until Terminate.
    void Run();
    // A question, modal for the whole program: "Да", "Нет" and, for MB_YESNOCANCEL,
    // "Отмена" (also Esc). Returns IDYES, IDNO or IDCANCEL. MB_OK with MB_ICONWARNING is a
    // notice instead, with one "OK" button; it returns IDOK.
    int MessageBox(const std::string& text, const std::string& caption, int flags);
    // The session ends. Where the user may be asked, the main form is asked as at a close
    // and false keeps the session from ending; else it keeps what it must and the program
    // ends. A session manager's request and SIGTERM or SIGHUP (a log-out without one, a
    // closed terminal) come here.
    bool QueryEndSession(bool mayAsk);
    void Terminate();
    TForm* MainForm() const { return mainForm_; }

    template <class F> void Dispatch(F&& handler) noexcept { dispatch(std::forward<F>(handler)); }

private:
    void adopt(TForm* form, std::function<void()> resetReference);
    void watchEndSignals();
    std::string readTitle() const { return title_; }
    bool readTerminated() const { return terminated_; }

    struct Owned {
        TForm* form;
        std::function<void()> resetReference;
    };
    std::string title_;
    bool terminated_ = false;
    TForm* mainForm_ = nullptr;
    std::vector<Owned> forms_;
    QTranslator qtTexts_;
    core::Fd signalRead_, signalWrite_;
};

extern TApplication* Application;

} // namespace vcl
