#pragma once
// Meter data bindings without widgets: the bindings listed for a node of
// the object tree, the meters and commands the dialog offers, and the
// writes of a binding. Statements run through the query wrappers.

#include "comm/bindingrules.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace comm {

struct BindingRow {
    QString meter;      // "Счетчик": substation -> meter
    QString command;    // "Команда"
    TComData data;
};

// LoadBindings for a node (0 root, 1 organisation, 2 substation, 3 point).
// Throws db::DbError.
QList<BindingRow> readBindings(int kind, const QString &nodeText, int idPoint);

struct MeterItem {
    int idCount = 0;
    int idCountType = 0;
    QString name;
};
// The dialog's meter list for a node; one item per meter. Throws db::DbError.
QList<MeterItem> readMeters(int kind, const QString &nodeText, int idPoint);

struct CommandItem {
    int idCommander = 0;
    QString name;
};
// The commands of a software version. Throws db::DbError.
QList<CommandItem> readCommands(int idCountType);

// SaveBinding, committed at once. An edit whose old row is gone (changed or
// deleted meanwhile) writes nothing and throws db::DbError. Throws on any
// database error.
void writeBinding(const TComData &values, const TComData *oldValues);
// Deletes the binding row, committed at once. Throws db::DbError.
void removeBinding(const TComData &row);

inline const QString kMsgBindingRowGone =
    QStringLiteral("Запись изменена или удалена другим пользователем; обновите список.");

} // namespace comm
