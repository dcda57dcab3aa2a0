/*
 * Scales a picture to a given size, or to one worked out from the label, and shows it there as a
 * pixmap.
 */
#include "foundation_gui/ImageWellExtender.h"

#include "platform/RuntimeException.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace wg::ImageWellExtender {

void FitPicture(QLabel* well, const QImage& picture, qint32 width, qint32 height)
{
    if (picture.isNull())
        return;
    if (!well)
        throw NilObjectException(QStringLiteral("FitPicture was given no image well"));
    if (width == 0 || height == 0) {
        const auto room = [](int side) { return side > 10 ? side - 10 : side; };
        // The smaller ratio wins so that both sides fit: a 200 x 200 picture in a 110 x 60 well
        // gets min(0.5, 0.25) and becomes 50 x 50.
        const double scale = std::min(double(room(well->width())) / picture.width(),
                                      double(room(well->height())) / picture.height());
        width = static_cast<qint32>(std::lround(scale * picture.width()));
        height = static_cast<qint32>(std::lround(scale * picture.height()));
    }
    // A very flat picture can round to 0 on one side, and scaling to 0 would give a null image.
    width = std::max(width, 1);
    height = std::max(height, 1);
    const QImage fitted = picture.convertToFormat(QImage::Format_ARGB32)
                              .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    well->setPixmap(QPixmap::fromImage(fitted));
}

} // namespace wg::ImageWellExtender
