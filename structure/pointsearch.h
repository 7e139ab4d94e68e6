#pragma once
// Finding metering points by what the operator types, for the lists that
// offer a point to choose: a large installation has a million points, which
// such a list never reads whole.
//
// The typed text is a part of the point's name, optionally followed by "("
// and a part of its substation's name, as the lists show a point:
// "Ввод Т-1 (Заречная" finds the points whose name contains "Ввод Т-1" at
// substations whose name contains "Заречная". Case is ignored; "%" and "_"
// are plain characters. At most a given number of points is read (in the
// order of their ids), and the result says when more match.

#include "platform/db/db.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace structure {

// What the lists tell the operator: how to search, and when more match.
inline const QString PointSearchHint =
    QStringLiteral("Часть названия точки учета; после «(» часть названия подстанции");
inline const QString PointSearchMoreText =
    QStringLiteral("… есть ещё: уточните название (подстанцию)");

// The parts of the typed text; an empty part does not narrow.
struct PointQuery
{
    QString name;
    QString substation;
};
PointQuery parsePointQuery(const QString &typed);

// The LIKE pattern (with ESCAPE '\') that finds the part anywhere, case
// ignored: "%" + the part in upper case, \, % and _ escaped + "%".
QString containsPattern(const QString &part);

// The statement for a query, reading at most limit + 1 rows. Binds
// :NAME_MASK and :CP_MASK where the parts are given; the typed text is
// never part of the text.
QString pointSearchSql(const PointQuery &query, int limit);

// "name (substation)", or the name alone without a substation: how the
// lists show a point.
QString pointDisplayName(const QString &name, const QString &substation);

struct FoundPoint
{
    qint64 id = 0;
    QString name;
    QString substation; // the substation's name; empty when none
    QString shown;      // the name with the substation in brackets
};

struct FoundPoints
{
    QList<FoundPoint> points; // in natural order of what is shown
    bool more = false;        // more points match than were read
};

// Reads the matching points with the query (a wrapper on the main session
// in the windows); its text and variables are replaced. Throws db::DbError.
FoundPoints findPoints(db::Query &q, const QString &typed, int limit = 200);

} // namespace structure
