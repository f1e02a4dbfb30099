#pragma once

#include "Controls.h"

#include <core/Seam.h>

#include <QObject>

class QFileDialog;

#include <functional>
#include <optional>
#include <string>

namespace vcl {

// The open and save dialogs. Each remembers the full path last confirmed in it and offers it
// the next time; a cancel leaves it as it was. Confirming a file makes its folder the
// process's current directory. No title, no default extension, no question before a file is
// replaced, no check that it exists.
class TFileDialog : public QObject {
    Q_OBJECT
public:
    enum Kind { Open, Save };

    TFileDialog(QObject* owner, const char* name, Kind kind);

    // "description|pattern|description|pattern..."; patterns match without regard to case.
    Property<TFileDialog, std::string> Filter{this, &TFileDialog::readFilter,
                                              &TFileDialog::writeFilter};
    // The full path last confirmed, UTF-8.
    Property<TFileDialog, std::string> FileName{this, &TFileDialog::readFileName,
                                                &TFileDialog::writeFileName};
    // A line of text the dialog shows below its file list (and a screen reader reads as its
    // description); empty for none. UTF-8.
    Property<TFileDialog, std::string> Note{this, &TFileDialog::readNote, &TFileDialog::writeNote};
    // Raised as the dialog is about to run, so that its Note can tell how things stand then.
    TNotifyEvent OnShow;

    // Runs the dialog modal for the whole program; true when the user confirmed a file.
    bool Execute();

    Kind kind() const { return kind_; }

    // Where the dialog starts when it has no name to offer (UTF-8): the process's current
    // directory once the user has chosen a folder, in a dialog or in the folder list; until
    // then, while it is still the folder the program started in (its library), the user's
    // documents folder, else the home folder.
    std::string StartFolder() const;

    // Given the dialog as it is about to run, the full path the user confirms, or nothing for
    // a cancel: the real dialog, or a test's answers.
    using Answer = std::function<std::optional<std::string>(const TFileDialog& dialog)>;
    static core::Seam<Answer> answerSeam;

private:
    std::optional<std::string> runQtDialog() const;
    void addNote(QFileDialog& dialog) const;
    std::string readFilter() const { return filter_; }
    void writeFilter(std::string v) { filter_ = std::move(v); }
    std::string readFileName() const { return fileName_; }
    void writeFileName(std::string v) { fileName_ = std::move(v); }
    std::string readNote() const { return note_; }
    void writeNote(std::string v) { note_ = std::move(v); }

    Kind kind_;
    std::string filter_;
    std::string fileName_;
    std::string startedIn_;
    std::string note_;
};

class TOpenDialog : public TFileDialog {
    Q_OBJECT
public:
    TOpenDialog(QObject* owner, const char* name) : TFileDialog(owner, name, Open) {}
};

class TSaveDialog : public TFileDialog {
    Q_OBJECT
public:
    TSaveDialog(QObject* owner, const char* name) : TFileDialog(owner, name, Save) {}
};

// Case-insensitive glob for a filter pattern: "*.htm" becomes "*.[hH][tT][mM]".
std::string caseInsensitivePattern(const std::string& pattern);

} // namespace vcl
