#pragma once
// Names in the order a person expects: "Ф-2" before "Ф-10", letters
// compared as the Russian locale does, case ignored. For display only; what
// is stored and the order statements ask for stay as they are.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QTreeWidgetItem;

namespace ui {

// Negative, zero or positive as a sorts before, with or after b.
int naturalCompare(const QString &a, const QString &b);
inline bool naturalLess(const QString &a, const QString &b) { return naturalCompare(a, b) < 0; }

void sortNaturally(QStringList &names);
// Items by the text of the column; items of equal text keep their order.
void sortNaturally(QList<QTreeWidgetItem *> &items, int column = 0);

} // namespace ui
