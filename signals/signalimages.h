#pragma once
// The pictures of the signal windows' trees and lists, by image index:
// enterprise 28 (selected 29), substation 1 (13), signal kind 24 (25), a
// signal of class digit d: d + 2 (selected d + 14).

#include <QtGui/QIcon>

namespace sig {

QIcon signalTreeIcon(int normalIndex, int selectedIndex);
QPixmap signalTreeImage(int index);

} // namespace sig
