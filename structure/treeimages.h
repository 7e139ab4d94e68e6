#pragma once
// The shared tree images: NormalTreeImages (node pictures by index, each
// with a selected variant at the next index) and TreeStateImages, drawn
// once per process.

#include <QtGui/QIcon>
#include <QtGui/QPixmap>

#include <QtCore/QList>

namespace structure {

// Image indices of the node kinds in NormalTreeImages.
enum TreeImage {
    ImgRoot = 1, ImgRootSel = 2,
    ImgDivision = 3, ImgDivisionSel = 4,
    ImgCp = 5, ImgCpSel = 6,
    ImgGroup = 7, ImgGroupSel = 8,
    ImgCount = 11, ImgCountSel = 12,
    ImgPoint = 13, ImgPointSel = 14,
};

const QList<QPixmap> &normalTreeImages();    // 15 images, indices 0..14
const QList<QPixmap> &treeStateImages();     // 2 images
// Images of signal kinds: index digit + 2 (normal) and digit + 14
// (selected) for the kind digits 0..9; 0 is empty.
const QList<QPixmap> &signalKindImages();    // 24 images

// An icon showing image `normal`, and image `selected` while selected.
QIcon treeIcon(const QList<QPixmap> &images, int normal, int selected);

} // namespace structure
