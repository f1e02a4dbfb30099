#include "Dialogs.h"

#include "Application.h"

#include <core/Folders.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStandardPaths>
#include <QStringList>

namespace vcl {

core::Seam<TFileDialog::Answer> TFileDialog::answerSeam{
    [](const TFileDialog& dialog) { return dialog.runQtDialog(); }};

std::string caseInsensitivePattern(const std::string& pattern) {
    QString in = QString::fromStdString(pattern);
    QString out;
    for (QChar c : in) {
        QChar lower = c.toLower();
        QChar upper = c.toUpper();
        if (lower != upper)
            out += QStringLiteral("[") + lower + upper + QStringLiteral("]");
        else
            out += c;
    }
    return out.toStdString();
}

TFileDialog::TFileDialog(QObject* owner, const char* name, Kind kind)
    : QObject(owner), kind_(kind), startedIn_(core::fs::currentDirectory()) {
    setObjectName(QString::fromLatin1(name));
}

// A page saved into the library copy would go with it when the library is made afresh.
std::string TFileDialog::StartFolder() const {
    const std::string now = core::fs::currentDirectory();
    if (now != startedIn_)
        return now;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents.toStdString();
    return QDir::homePath().toStdString();
}

bool TFileDialog::Execute() {
    raiseEvent(OnShow, this);
    std::optional<std::string> chosen = answerSeam(*this);
    if (!chosen)
        return false;
    fileName_ = *chosen;
    // A folder that cannot be entered leaves the current directory where it was.
    (void)core::fs::enterFolder(core::fs::folderOfFile(fileName_));
    return true;
}

// The note goes in a row of its own under the dialog's own rows, as wide as they are.
void TFileDialog::addNote(QFileDialog& dialog) const {
    if (note_.empty())
        return;
    const QString text = QString::fromStdString(note_);
    auto* label = new QLabel(text, &dialog);
    label->setObjectName(QStringLiteral("Note"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    else if (dialog.layout())
        dialog.layout()->addWidget(label);
    dialog.setAccessibleDescription(text);
}

std::optional<std::string> TFileDialog::runQtDialog() const {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(kind_ == Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // The name is taken as typed, whether or not the file exists.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setSizeGripEnabled(true);

    QStringList filters;
    QStringList parts = QString::fromStdString(filter_).split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << QString::fromStdString(caseInsensitivePattern(p.trimmed().toStdString()));
        filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + QStringLiteral(")");
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    // Without a name to offer, the dialog starts where StartFolder says, not where Qt's own
    // memory of an earlier dialog would take it.
    if (fileName_.empty())
        dialog.setDirectory(QString::fromStdString(StartFolder()));
    else
        dialog.selectFile(QString::fromStdString(fileName_));

    addNote(dialog);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath()).toStdString();
}

} // namespace vcl
