#include "Desktop.h"

#include <core/Exceptions.h>

#include <QDesktopServices>
#include <QUrl>

namespace vcl {

core::Seam<OpenUrl> openUrlSeam{[](const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}};

void OpenInBrowser(const std::string& path) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    if (!openUrlSeam(url.toString(QUrl::FullyEncoded).toStdString()))
        throw core::Exception("Не удалось открыть в браузере файл " + path);
}

} // namespace vcl
