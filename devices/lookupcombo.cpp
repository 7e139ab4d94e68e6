#include "devices/lookupcombo.h"

#include "app/erroraform.h"
#include "app/notequery.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QComboBox>

namespace devices {

bool fillLookup(QComboBox *box, const QString &sql, const QString &keyField, const QString &displayField,
                const QString &noneText)
{
    const std::optional<QVariant> kept = lookupKey(box);
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(noneText);
    TNoteDataSet q;
    q.setSql(sql);
    try {
        q.OpenMain();
        for (; !q.eof(); q.next())
            box->addItem(q.fieldAsString(displayField), q.field(keyField));
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
        return false;
    }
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
        const double x = box->itemData(i).toDouble(&a), y = key.toDouble(&b);
        if (a && b ? x == y : box->itemData(i).toString() == key.toString()) {
            box->setCurrentIndex(i);
            return;
        }
    }
    box->setCurrentIndex(0);
}

} // namespace devices
