#pragma once
// The style's standard icons without Qt's image-format plugins, each size read
// when it is first drawn.
//
// Qt's own styles draw most standard icons from PNG files among Qt's
// resources, in several sizes. Making such an icon reads every size at once,
// and Qt's image reader, given a file without a format it may not guess, first
// loads every image-format plugin (SVG, GIF, ICO, JPEG and the libraries they
// pull in) to ask each whether it reads the file. standardIcon() gives the same
// icon, drawn as Qt draws it, from the same files read as PNG when a size of it
// is first asked for. Only the Fusion style without an icon theme is known to
// draw these files; another style, a theme, or an icon not listed here is asked
// of the style as before. tst_standardicon holds each listed icon against the
// style's own, so a Qt whose files differ fails there.
#include <QIcon>
#include <QStyle>

namespace ui {

QIcon standardIcon(QStyle::StandardPixmap which, const QStyle *style);

}  // namespace ui
