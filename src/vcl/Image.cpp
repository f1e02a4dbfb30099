#include "Image.h"

#include <QPixmap>

namespace vcl {

TImage::TImage(QWidget* parent, const char* name)
    : QLabel(containerOf(parent)), TControl(this) {
    setObjectName(QString::fromLatin1(name));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
    show();
}

void TImage::setPicture(const QImage& image) {
    image_ = image;
    setPixmap(QPixmap::fromImage(image_));
}

bool TImage::LoadFromData(const unsigned char* data, std::size_t size) {
    QImage image;
    if (!image.loadFromData(data, static_cast<int>(size)))
        return false;
    setPicture(image);
    return true;
}

} // namespace vcl
