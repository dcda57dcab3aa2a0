#pragma once

#include <QtGlobal>

class QImage;
class QLabel;

namespace wg {

// Puts pictures into image wells (labels showing a picture) for the resource previews.
namespace ImageWellExtender {
// Sets the well's image to the picture scaled to width x height. With width
// or height 0 both are computed instead: the picture is scaled, up or down and
// keeping its shape, to fit the well less a 5-pixel margin on each side
// (the whole well when it is 10 pixels or smaller). Sizes are rounded to the
// nearest pixel, at least 1. A null picture changes nothing.
void FitPicture(QLabel* well, const QImage& picture, qint32 width, qint32 height);
} // namespace ImageWellExtender

} // namespace wg
