#include "Application.h"

#include "BreakingLabel.h"
#include "Form.h"

#include <core/FileOps.h>
#include <core/Folders.h>
#include <core/Messages.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace vcl {

TApplication* Application = nullptr;

namespace {

// Shows a box's text in a label that breaks long paths, in place of the box's own. The box's
// own label keeps the text for the box, which reads it for a copy; the one shown in its place
// is the box's child. What is returned must outlive the box.
std::unique_ptr<QLabel> breakLongWords(QMessageBox& box) {
    std::unique_ptr<QLabel> own;
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        BreakingLabel::replace(label);
        // Out of the box altogether, so that a screen reader meets the message once.
        label->setParent(nullptr);
        own.reset(label);
    }
    return own;
}

void showMessageBox(const std::string& caption, const std::string& text) {
    std::unique_ptr<QLabel> own; // goes after the box
    // Parented to the active window so that the box opens on that window's screen.
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    own = breakLongWords(box);
    box.exec();
}

} // namespace

core::Seam<ErrorBox> errorBoxSeam{showMessageBox};

std::string processTitle() {
    static const std::string title = [] {
        std::string exe = core::fs::executablePath();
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
        errorBoxSeam(caption, text);
    } catch (...) {
        // Nothing is left to report with; the event loop must go on.
    }
}

TApplication::TApplication() : title_(processTitle()) {
    Application = this;
    // Only the main form's close ends the program; other windows merely hide.
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QString::fromStdString(title_));
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!QueryEndSession(manager.allowsInteraction()))
            manager.cancel();
    });
    watchEndSignals();
    // Qt's own texts (the file dialogs' labels, the standard buttons) in Russian like the rest
    // of the interface; without Qt's translations installed they stay in English.
    if (qtTexts_.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts_);
}

namespace {
int endSignalPipe = -1;
void onEndSignal(int) {
    char byte = 0;
    (void)!::write(endSignalPipe, &byte, 1);
}
} // namespace

// SIGTERM and SIGHUP end a session where no session manager asks first; the handler only
// wakes the event loop, which keeps the text and ends the program.
void TApplication::watchEndSignals() {
    int ends[2];
    if (endSignalPipe >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalRead_.reset(ends[0]);
    signalWrite_.reset(ends[1]);
    endSignalPipe = signalWrite_.get();
    auto* notifier = new QSocketNotifier(signalRead_.get(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        while (::read(signalRead_.get(), &byte, 1) > 0) {
        }
        QueryEndSession(false);
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

bool TApplication::QueryEndSession(bool mayAsk) {
    if (!mainForm_)
        return true;
    if (mayAsk)
        return mainForm_->CloseQuery();
    // What could not be kept stays on the screen, with its failure shown.
    if (mainForm_->DoEndSession())
        Terminate();
    return true;
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
    const bool notice = (flags & 0xF) == MB_OK;
    std::unique_ptr<QLabel> own; // goes after the box
    QMessageBox box(notice ? QMessageBox::Warning : QMessageBox::Question,
                    QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if (notice) {
        // A notice names paths, which must wrap as an error box's do.
        own = breakLongWords(box);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return IDOK;
    }
    QAbstractButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QAbstractButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QAbstractButton* cancel = nullptr;
    if ((flags & 0xF) == MB_YESNOCANCEL)
        cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(static_cast<QPushButton*>(yes));
    box.setEscapeButton(cancel ? cancel : no);
    box.exec();
    if (box.clickedButton() == yes)
        return IDYES;
    if (box.clickedButton() == no)
        return IDNO;
    return cancel ? IDCANCEL : IDNO;
}

TApplication::~TApplication() {
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
        delete it->form;
        it->resetReference();
    }
    if (Application == this)
        Application = nullptr;
    if (signalWrite_ && endSignalPipe == signalWrite_.get()) {
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
        endSignalPipe = -1;
    }
}

void TApplication::Initialize() {
    for (const std::string& notice : core::fs::restoreInterruptedSaves())
        MessageBox(notice, Title, MB_OK | MB_ICONWARNING);
}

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
