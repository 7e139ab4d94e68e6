#include "platform/ui/naturalsort.h"

#include <QtCore/QCollator>
#include <QtCore/QLocale>
#include <QtWidgets/QTreeWidgetItem>

#include <algorithm>
#include <vector>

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
    // Lists come from statements ordered by name, often in natural order
    // already: a look along the list is all they need. Short lists compare
    // directly; a collation key costs more than the few comparisons.
    const auto textLess = [column](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return naturalLess(a->text(column), b->text(column));
    };
    if (std::is_sorted(items.cbegin(), items.cend(), textLess))
        return;
    if (items.size() <= 16) {
        std::stable_sort(items.begin(), items.end(), textLess);
        return;
    }
    // The collation key of each text once, instead of the collator's work
    // (and the item's text) at every comparison: a tree level of a thousand
    // names sorts in a fraction of the time.
    struct Entry {
        QCollatorSortKey key;
        QString text;
        QTreeWidgetItem *item;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(items.size()));
    const QCollator &c = collator();
    for (QTreeWidgetItem *item : std::as_const(items)) {
        QString text = item->text(column);
        QCollatorSortKey key = c.sortKey(text);
        entries.push_back({std::move(key), std::move(text), item});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const int r = a.key.compare(b.key);
        return r != 0 ? r < 0 : QString::compare(a.text, b.text) < 0;
    });
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i] = entries[size_t(i)].item;
}

} // namespace ui
