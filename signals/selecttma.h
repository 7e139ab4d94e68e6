#pragma once
// Statements and rules of the signal selection dialog ("Выбор параметра"):
// the tree of enterprises, substations, signal kinds and signals in its two
// groupings, read one level at a time when a node is expanded; the list of
// a node's children; locating a TMA; the description of a chosen signal;
// the kind set of a tag; and the order of the list columns.
//
// Every key taken from a node and every TMA typed by the operator travels
// as a bind variable. The kind filter (a TAG_KIND tag) is bound as an
// integer; a tag that is not a number matches no kind.

#include "platform/db/statement.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace sig {

// Node types of TSelTMARec.
enum SelNodeType { SelRoot = -2, SelDivision = -1, SelCp = 0, SelSignal = 1, SelKind = 2 };

// The record attached to every node and list entry.
struct TSelTMARec
{
    int NodeType = SelRoot;
    QString Key;         // division code, substation code, TMA or kind code
    bool Loaded = false; // children already read
};

enum class SelGrouping {
    ByEnterprise, // "По предприятиям": enterprise, substation, kind, signal
    ByKind,       // "По параметрам": kind, enterprise, substation, signal
};

// Caption of the root node: "По сигналам" for the grouping by kinds,
// "По предприятиям" otherwise.
QString selectionRootText(SelGrouping grouping);

// A node as the statements see it: its record and the records of its
// ancestors up to (not including) the root, nearest first.
struct SelPath
{
    TSelTMARec node;
    QList<TSelTMARec> ancestors; // parent, grandparent, ...
    // The key of the nearest ancestor of the given type, empty when none.
    QString ancestorKey(int nodeType) const;
};

// One level of the tree (the children of a node): the statement whose rows
// hold NAME (the node text) and the key in the second column, and the type
// of the child nodes. nullopt for a signal node (no children).
struct SelLevel
{
    db::Statement statement;
    int childType = SelRoot;
};
std::optional<SelLevel> treeLevel(SelGrouping grouping, const SelPath &path, const QString &tag);
// The children of a node for the list on the right (name and key columns
// NAME and TMA). nullopt for a signal node.
std::optional<SelLevel> listLevel(SelGrouping grouping, const SelPath &path, const QString &tag);

// Locating a signal: the first statement tells whether the TMA exists, the
// second gives its CP, KIND and DIVISION within the filter.
db::Statement locateExistsStatement(const QString &tma);
db::Statement locatePlaceStatement(const QString &tma, const QString &tag);
// Keys from the root down to the signal, in the order of the grouping.
QStringList locateKeyPath(
    SelGrouping grouping, const QString &division, const QString &cp, const QString &kind, const QString &tma);
// The warning text of an unknown or excluded TMA.
QString locateMissingText(const QString &tma);
QString locateExcludedText(const QString &tma);

// The chosen signal's description: NAMETMA, CP, NAMECP, KIND, TU.
db::Statement chosenSignalStatement(const QString &tma);
// " " + substation name + " " + signal name.
QString chosenSignalText(const QString &cpName, const QString &signalName);
inline const QString ChosenTextUnknown = QStringLiteral("[*************]");

// The kinds of a tag: "SELECT KIND FROM TAG_KIND WHERE TAG=:TAG ORDER BY KIND".
// An empty tag has no statement and an empty kind list.
std::optional<db::Statement> tagKindsStatement(const QString &tag);
// Joins kinds as kind + "|" each.
QString joinTagKinds(const QStringList &kinds);

// Icons: image indexes of the shared tree images.
int selNodeImage(int nodeType, const QString &key, bool selected);

// Comparison of two list values by the column caption: date-times when the
// caption contains "ата", numbers when it contains "начение", case-sensitive
// strings otherwise; values that cannot be converted compare as equal.
int compareListValues(const QString &caption, const QString &a, const QString &b);

} // namespace sig
