/*
 * Fills a combo box from a statement and works with the chosen key. Row 0 is always the "none"
 * row. fillLookup reads the current key with lookupKey before it clears the box, and afterwards
 * gives it back through setLookupKey.
 */
#include "devices/lookupcombo.h"

#include "app/erroraform.h"
#include "app/notequery.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QComboBox>

namespace devices {

bool fillLookup(QComboBox *box, const QString &sql, const QString &keyField, const QString &displayField,
                const QString &noneText)
{
    // The key is read before clear() because clearing loses the selection.
    const std::optional<QVariant> kept = lookupKey(box);
    // Change signals are blocked until the function returns, so clearing and refilling the box
    // raise no selection signal.
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(noneText);
    TNoteDataSet q;
    q.setSql(sql);
    // The rows go in at once (a thousand substations): one insertion for
    // the box and its list to take in.
    auto *model = qobject_cast<QStandardItemModel *>(box->model());
    QList<QStandardItem *> items;
    const auto addRows = [&] {
        if (model && !items.isEmpty())
            model->invisibleRootItem()->appendRows(items);
        items.clear();
    };
    try {
        q.OpenMain();
        for (; !q.eof(); q.next()) {
            // When the box's model is not a QStandardItemModel, rows are added one at a time
            // instead.
            if (!model) {
                box->addItem(q.fieldAsString(displayField), q.field(keyField));
                continue;
            }
            auto *item = new QStandardItem(q.fieldAsString(displayField));
            item->setData(q.field(keyField), Qt::UserRole);
            items.append(item);
        }
    } catch (const db::DbError &e) {
        addRows();
        ShowOraError(e.message, q.text());
        return false;
    }
    addRows();
    if (kept)
        setLookupKey(box, *kept);
    return true;
}

std::optional<QVariant> lookupKey(const QComboBox *box)
{
    if (box->currentIndex() <= 0)
        return std::nullopt;
    return box->currentData();
}

void setLookupKey(QComboBox *box, const QVariant &key)
{
    for (int i = 1; i < box->count(); ++i) {
        bool a = false, b = false;
        // Keys are compared as numbers when both sides convert, so a key of 5 matches an item
        // holding 5.0 or "5". Otherwise they are compared as text.
        const double x = box->itemData(i).toDouble(&a), y = key.toDouble(&b);
        if (a && b ? x == y : box->itemData(i).toString() == key.toString()) {
            box->setCurrentIndex(i);
            return;
        }
    }
    // When no row holds the key, the "none" row is chosen.
    box->setCurrentIndex(0);
}

} // namespace devices
