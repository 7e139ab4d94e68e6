/*
 * Attaches a TNodeData record to column 0 of a tree item under NodeDataRole and reads it back. An
 * item with the text "Fiction" and no record marks children that are not loaded yet, and
 * removeFictions deletes such items. The release helpers wipe every record before or without
 * deleting the items.
 */
#include "structure/nodedata.h"

#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

namespace structure {

std::optional<TNodeData> nodeData(const QTreeWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    const QVariant v = item->data(0, NodeDataRole);
    // An item whose role holds nothing, or holds something else, reads as having no record.
    if (!v.isValid() || !v.canConvert<TNodeData>())
        return std::nullopt;
    return v.value<TNodeData>();
}

void setNodeData(QTreeWidgetItem *item, const TNodeData &data)
{
    if (item)
        item->setData(0, NodeDataRole, QVariant::fromValue(data));
}

void clearNodeData(QTreeWidgetItem *item)
{
    if (item)
        item->setData(0, NodeDataRole, QVariant());
}

int nodeKind(const QTreeWidgetItem *item)
{
    const std::optional<TNodeData> d = nodeData(item);
    return d ? int(d->kind) : -1;
}

bool isFiction(const QTreeWidgetItem *item)
{
    // A placeholder needs both the text and a missing record, so a real node named "Fiction" is
    // never removed.
    return item && item->text(0) == FictionText && !nodeData(item);
}

QTreeWidgetItem *addFiction(QTreeWidgetItem *parent)
{
    auto *item = new QTreeWidgetItem(parent);
    item->setText(0, FictionText);
    return item;
}

bool removeFictions(QTreeWidgetItem *parent)
{
    bool removed = false;
    if (!parent)
        return false;
    // The loop walks backwards so that takeChild does not shift the indices of children still to
    // be visited.
    for (int i = parent->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *child = parent->child(i);
        if (isFiction(child)) {
            delete parent->takeChild(i);
            removed = true;
        }
    }
    return removed;
}

void releaseNodeData(QTreeWidget *view)
{
    if (!view)
        return;
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        clearNodeData(*it);
}

void FreeListItemsData(QTreeWidget *list)
{
    if (!list)
        return;
    releaseNodeData(list);
    list->clear();
}

void FreeListItemsData(QListWidget *list)
{
    if (!list)
        return;
    // List items have no columns, so the role is cleared on the item itself.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setData(NodeDataRole, QVariant());
    list->clear();
}

} // namespace structure
