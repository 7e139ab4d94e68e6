#pragma once
// Structure maintenance routines: new identifiers, the rows that hang under
// a point-device link (five factors, parameters), the signal of a new point
// parameter with its generated telemechanics address (TMA), the cascade
// deletes of a link and of a point, and the notification of the polling
// server.
//
// Every routine runs its statements through one short-lived TNoteDataSet on
// the main session (writes mirrored while mirroring is on), reports a
// database failure itself with ShowOraError(message, statement) and returns
// its failure value. None commits except NotifyOnLine: the calling window
// runs a sequence of them and commits or rolls back the whole sequence.

#include "app/journal.h"   // NotifyOnLine

#include <QtCore/QString>

#include <array>
#include <optional>

namespace structure {

// Factors of a point-device link, indexed by ID_FACTOR 0..4: 0 missing
// factor (always 1.0), 1 energy, 2 power, 3 current, 4 voltage.
struct TFactorValues {
    std::array<double, 5> values{1.0, 1.0, 1.0, 1.0, 1.0};
    double &operator[](int i) { return values[size_t(i)]; }
    double operator[](int i) const { return values[size_t(i)]; }
};

// Parameter ids whose signals get a fixed KIND (channel control).
constexpr int ParameterChannelLink = 70;   // KIND 906
constexpr int ParameterDeviceLink = 72;    // KIND 905

// Default sign when no kind row is found for a parameter.
inline const QString DefaultParameterSign = QStringLiteral("4");

// Messages.
inline const QString MsgBadParameterKind = QStringLiteral("Неверный вид параметра! ");
inline const QString MsgBadTma = QStringLiteral("Неверный логический адрес");
// Every serial of the wide form is taken (the normal ones were before).
inline const QString MsgNoFreeTma = QStringLiteral("Нет свободного логического адреса");
inline const QString MsgUnknownName = QStringLiteral("Нет такой таблицы или поля в схеме базы данных");

// A LIKE pattern matching the values that start with prefix: "%", "_" and
// "\\" in it are escaped with "\\" (statements say ESCAPE '\\').
QString likePrefix(const QString &prefix);

// "SELECT MAX(" + column + ") FROM " + table. 0 for an empty table;
// nullopt when the query fails (shown), so that a failure never hands out
// key 1: callers stop. Names that are not a table and column of the schema
// are refused the same way (MsgUnknownName), before any statement.
std::optional<qint64> GetMaxId(const QString &table, const QString &column);

// Five C_FACTORS rows for the link, ID_FACTOR 0..4 in this order; the row
// of ID_FACTOR 0 always carries 1.0. Stops at the first failure (rows
// already inserted stay for the caller's rollback).
bool InsertFactors(qint64 idPc, const TFactorValues &values);

// A link row with ID_PC = GetMaxId(C_POINTS_COUNTS.ID_PC) + 1; idPc gets
// the key before the insert runs (0 when no key could be read).
bool InsertPointCount(qint64 idPoint, qint64 idCount, qint64 &idPc);

bool InsertPointParameter(qint64 idPc, qint64 idParameter, const QString &tma);

// First character of NAME_KND.ID_TYPE of the parameter's kind; "4" when no
// row is found or the query fails; empty for a negative ID_TYPE.
void GetParameterTypeSign(qint64 idParameter, QString &sign);

// Generates a TMA for a new point parameter. middle is the second sign
// followed by the three-character substation code; forcedSign, when one
// character long, replaces the parameter's sign. Normal form: sign + middle
// + the lowest free serial 000..999; otherwise (middle of another length,
// or every serial taken) the wide form of GenerateTmaWide.
void GenerateTma(qint64 idParameter, const QString &middle, QString &tma, const QString &forcedSign = {});

// prefix + the lowest six-digit serial that no signal uses. When all are
// taken, MsgNoFreeTma is shown and tma is left as the prefix (too short,
// refused by the callers). Both generators read the rows of their prefix
// once and mark the serials in a bitmap: linear in those rows however few
// serials are left.
void GenerateTmaWide(const QString &prefix, QString &tma);

// The MAIN row of a new parameter signal: KIND 906 for parameter 70, 905
// for 72, else the parameter's KIND; the substation code goes into CP and
// H_CP. Refuses (message, false) a TMA shorter than 8 characters after
// trimming. TMA, name and code are bound, never put into the text.
bool InsertMainSignal(const QString &tma, const QString &name, qint64 idParameter, const QString &cp);

// "DELETE FROM " + table + " WHERE TMA =:TMA" with the TMA bound; a table
// of the schema with a TMA column only (MsgUnknownName otherwise).
bool DeleteByTma(const QString &table, const QString &tma);

// Removes a device from a point: the link's factors, then the link. The
// link's parameters are left alone (the point editor refuses while there
// are any).
bool DeletePointCount(qint64 idCount, qint64 idPoint);

// Names of the devices linked to the point joined by ","; empty for none.
void GetPointCountNames(qint64 idPoint, QString &names);

// Deletes a point with what hangs off it: its polling profile row, and its
// transformers are returned to the free stock (ID_POINT := NULL). Refuses
// (message, false, nothing written) a point that still has device links,
// even links whose device row is gone.
bool DeletePoint(qint64 idPoint);
inline const QString MsgPointHasLinks =
    QStringLiteral("Не могу удалить точку учета: у нее остались связи с устройствами (C_POINTS_COUNTS).");

using ::NotifyOnLine;

// Text of a value inside a quoted literal: apostrophes doubled.
QString sqlText(const QString &value);

} // namespace structure
