#include "Image.h"

#include <QPixmap>

#include <cstdint>

namespace vcl {

TImage::TImage(QWidget* parent, const char* name) : QLabel(containerOf(parent)), TControl(this) {
    setObjectName(QString::fromLatin1(name));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
    show();
}

void TImage::setImage(const QImage& image) {
    image_ = image;
    setPixmap(QPixmap::fromImage(image_));
}

namespace {

std::uint32_t le(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// An uncompressed 24-bit bitmap, read here: going through Qt's image readers loads their
// plugins first, which costs more at start-up than the picture itself.
QImage plainBitmap(const unsigned char* data, std::size_t size) {
    if (size < 54 || data[0] != 'B' || data[1] != 'M' || le(data + 14, 4) < 40 ||
        le(data + 26, 2) != 1 || le(data + 28, 2) != 24 || le(data + 30, 4) != 0)
        return {};
    const std::uint32_t offset = le(data + 10, 4);
    const auto width = static_cast<std::int32_t>(le(data + 18, 4));
    const auto height = static_cast<std::int32_t>(le(data + 22, 4));
    if (width <= 0 || height == 0 || width > 32768 || height > 32768 || height < -32768)
        return {};
    const int rows = height < 0 ? -height : height;
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    if (offset > size || (size - offset) / stride < static_cast<std::size_t>(rows))
        return {};
    QImage image(width, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
        // Rows run from the bottom up unless the height is negative.
        const int row = height < 0 ? y : rows - 1 - y;
        const unsigned char* in = data + offset + stride * static_cast<std::size_t>(row);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = qRgb(in[2], in[1], in[0]);
    }
    return image;
}

} // namespace

bool TImage::LoadFromData(const unsigned char* bytes, std::size_t size) {
    QImage image = plainBitmap(bytes, size);
    if (image.isNull() && !image.loadFromData(bytes, static_cast<int>(size)))
        return false;
    setImage(image);
    return true;
}

} // namespace vcl
