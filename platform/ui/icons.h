#pragma once
// The style's standard icons, made once per style and icon for the whole
// run: a style builds each of them anew from image files at every call,
// and the windows ask for the same few at every opening.

#include <QtGui/QIcon>
#include <QtWidgets/QStyle>

namespace ui {

QIcon standardIcon(QStyle *style, QStyle::StandardPixmap icon);

} // namespace ui
