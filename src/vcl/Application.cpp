#include "Application.h"

#include "Form.h"

#include <core/FileOps.h>
#include <core/Messages.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSessionManager>
#include <QWidget>

#include <climits>
#include <unistd.h>

namespace vcl {

TApplication* Application = nullptr;

namespace {

ErrorBox& errorBoxSeam() {
    static ErrorBox box;
    return box;
}

void showMessageBox(const std::string& caption, const std::string& text) {
    // Parented to the active window so that the box opens on that window's screen.
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

ErrorBox setErrorBox(ErrorBox box) {
    ErrorBox previous = std::move(errorBoxSeam());
    errorBoxSeam() = std::move(box);
    return previous;
}

std::string processTitle() {
    static const std::string title = [] {
        char path[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
        std::string exe = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
        if (exe.empty())
            exe = QCoreApplication::applicationFilePath().toStdString();
        return core::applicationTitle(exe);
    }();
    return title;
}

void showException(std::string_view message) noexcept {
    try {
        std::string text = core::errorBoxText(message);
        std::string caption = processTitle();
        if (errorBoxSeam())
            errorBoxSeam()(caption, text);
        else
            showMessageBox(caption, text);
    } catch (...) {
        // Nothing is left to report with; the event loop must go on.
    }
}

TApplication::TApplication()
    : Title(this, &TApplication::getTitle), Terminated(this, &TApplication::getTerminated),
      title_(processTitle()) {
    Application = this;
    // Only the main form's close ends the program; other windows merely hide.
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QString::fromStdString(title_));
    // A session end is agreed to without a question: there is nothing to save.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [](QSessionManager&) {});
    // Qt's own texts (the file dialogs' labels, the standard buttons) in Russian like the rest
    // of the interface; without Qt's translations installed they stay in English.
    if (qtTexts_.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts_);
}

TApplication::~TApplication() {
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
        delete it->form;
        it->resetReference();
    }
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize() { core::fs::restoreInterruptedSaves(); }

void TApplication::adopt(TForm* form, std::function<void()> resetReference) {
    forms_.push_back({form, std::move(resetReference)});
    if (!mainForm_)
        mainForm_ = form;
    form->DoCreate();
}

void TApplication::Run() {
    if (mainForm_ && !terminated_)
        mainForm_->Show();
    if (!terminated_)
        QApplication::exec();
}

void TApplication::Terminate() {
    terminated_ = true;
    // Ends every running loop, the nested ones of message boxes and modal windows included.
    QCoreApplication::exit(0);
}

} // namespace vcl
