#include "platform/ui/naturalsort.h"

#include <QtCore/QCollator>
#include <QtCore/QLocale>
#include <QtWidgets/QTreeWidgetItem>

#include <algorithm>

namespace ui {
namespace {

const QCollator &collator()
{
    static const QCollator c = [] {
        QCollator k(QLocale(QLocale::Russian, QLocale::Russia));
        k.setNumericMode(true);
        k.setCaseSensitivity(Qt::CaseInsensitive);
        k.setIgnorePunctuation(false);
        return k;
    }();
    return c;
}

} // namespace

int naturalCompare(const QString &a, const QString &b)
{
    const int r = collator().compare(a, b);
    return r != 0 ? r : QString::compare(a, b);
}

void sortNaturally(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(), naturalLess);
}

void sortNaturally(QList<QTreeWidgetItem *> &items, int column)
{
    std::stable_sort(items.begin(), items.end(), [column](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return naturalLess(a->text(column), b->text(column));
    });
}

} // namespace ui
