#pragma once
// Channel control without widgets: the tree of polling points, their
// metering points and devices; reading, creating and removing the
// link-state signal of a polling point or a device. Statements run through
// the query wrappers; a bind and an unbind each write all or nothing.

#include "comm/channelrules.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace comm {

struct ChannelTreeItem {
    QString text;
    ChannelNode node;
    QList<ChannelTreeItem> children;
};

// LoadChannelTree: the root "Точки опроса" with one child per polling point
// (its points and their devices), then "Точки учета неопределены" with
// the points whose polling point does not exist. A failing level adds its
// message ("1 уровень".."3 уровень") to errors and is skipped.
ChannelTreeItem LoadChannelTree(QStringList *errors);

// The TMA bound to a polling point or a device; empty when none,
// nullopt when the query failed.
std::optional<QString> ReadBoundTma(int kind, int id, bool forSearch = false);

// The second sign of a new signal: the server number of the node's port.
QString channelServerDigit(int kind, int id);

struct ChannelResult {
    bool ok = false;
    QString tma;        // the new TMA on success
    QString message;    // the window's error text on failure
    QString details;    // the database's message and statement, if any
};

// BindChannelSignal: generates the TMA ("9", server digit, substation code,
// serial), inserts the MAIN row named nodeText and binds it to the polling
// point (kind 1, id = ID_QUESTION_POINT) or to every link of the point
// (kind 3, id = ID_POINT). Both writes are committed together or not at all.
ChannelResult BindChannelSignal(int kind, int id, const QString &code, const QString &nodeText);

// IsSignalInUse: true for an empty TMA and when a count fails (a signal is
// never removed on a check that did not run).
bool IsSignalInUse(const QString &tma);

// UnbindChannelSignal: clears the owner's TMA and deletes the MAIN row,
// together or not at all.
ChannelResult UnbindChannelSignal(int kind, const QString &tma);

} // namespace comm
