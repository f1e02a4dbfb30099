#pragma once

#include "Controls.h"

#include <QImage>
#include <QLabel>

namespace vcl {

// A picture drawn at its own size from the control's top-left corner, clipped by the
// control's bounds.
class TImage : public QLabel, public TControl {
    Q_OBJECT
public:
    TImage(QWidget* parent, const char* name);

    void setImage(const QImage& image);
    // Any format Qt reads (PNG, XPM, BMP...); false when the data is not a picture.
    bool LoadFromData(const unsigned char* bytes, std::size_t size);
    QImage image() const { return image_; }

private:
    QImage image_;
};

} // namespace vcl
