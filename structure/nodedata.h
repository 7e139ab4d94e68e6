#pragma once
// The record every node of a structure tree carries, and the helpers that
// attach it to tree items. The record is held by value in the item, so it
// goes when the item goes (reloading a tree releases all of them).

#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <optional>

class QTreeWidget;
class QTreeWidgetItem;
class QListWidget;

namespace structure {

enum NodeKind : quint8 {
    NodeRoot = 0,
    NodeDivision = 1,     // organisation
    NodeCp = 2,           // substation
    NodePoint = 3,        // metering point
    NodeCount = 4,        // device
    NodeGroup = 8,        // metering group
};

// Tree marks: nodes of the structure tree and nodes of the group tree.
constexpr quint8 StructureTreeMark = 0;
constexpr quint8 GroupTreeMark = 7;

// Text of a child that stands for children not loaded yet.
inline const QString FictionText = QStringLiteral("Fiction");
// Text of the root node.
inline const QString RootText = QStringLiteral("Список устройств");

struct TNodeData {
    quint8 kind = NodeRoot;
    QString code;               // DIVISION of an organisation, CP of a substation (<= 10 characters)
    bool software = false;      // device: C_COUNTS.ID_PO > 0
    qint32 pointId = 0;         // point: ID_POINT
    quint8 treeMark = StructureTreeMark;
    bool childrenLoaded = false;
    qint32 deviceVersion = 0;   // device: ID_COUNT_TYPE
    qint32 deviceKind = 0;      // device: ID_COUNT_REAL_TYPE
    qint32 deviceId = 0;        // device: ID_COUNT
};

// Item data roles used by structure trees.
constexpr int NodeDataRole = 0x0100 + 1;     // Qt::UserRole + 1: the TNodeData
// Image indices of nodes that carry no structure record (signal trees);
// structure nodes take theirs from their kind (TFdmzolv::ImageIndex).
constexpr int ImageIndexRole = 0x0100 + 3;
constexpr int SelectedIndexRole = 0x0100 + 4;

std::optional<TNodeData> nodeData(const QTreeWidgetItem *item);
void setNodeData(QTreeWidgetItem *item, const TNodeData &data);
void clearNodeData(QTreeWidgetItem *item);
// Kind of the item's record; -1 without a record (placeholders) or item.
int nodeKind(const QTreeWidgetItem *item);
bool isFiction(const QTreeWidgetItem *item);
// A "Fiction" placeholder child without a record.
QTreeWidgetItem *addFiction(QTreeWidgetItem *parent);
// Removes the "Fiction" children of a node; true when there was one.
bool removeFictions(QTreeWidgetItem *parent);

// Releases every record of the tree (the items stay).
void releaseNodeData(QTreeWidget *view);

// FreeListItemsData: releases the record of every item, then clears the
// items of the list.
void FreeListItemsData(QTreeWidget *list);
void FreeListItemsData(QListWidget *list);

} // namespace structure

Q_DECLARE_METATYPE(structure::TNodeData)
