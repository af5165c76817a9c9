#pragma once

#include <QImage>
#include <QSize>

class QImageReader;

namespace muralis {

// Reads the picture of `reader`, at `size` when that is valid (smaller than its own
// size), whole otherwise. A one-bit picture (a flat colour written with a palette
// of one entry) comes in full colour: Qt scales one-bit pictures, in the decoder as
// in QImage::scaled(), back into one bit without their palette, and they come out
// as black and white dots. Other pictures are decoded straight at `size`.
QImage readScaledPicture(QImageReader& reader, const QSize& size = QSize());

} // namespace muralis
