/*
 * Turns what the operator types into a bounded point search. parsePointQuery splits the text at
 * its first "(" into a name part and a substation part, and containsPattern turns each part into
 * an escaped upper-case LIKE pattern. pointSearchSql builds a statement that reads at most limit +
 * 1 rows in id order. findPoints binds the patterns, keeps at most limit rows and sorts them
 * naturally by their shown text; the one extra row only sets the "more" flag.
 */
#include "structure/pointsearch.h"

#include "platform/ui/naturalsort.h"

#include <algorithm>

namespace structure {

PointQuery parsePointQuery(const QString &typed)
{
    PointQuery q;
    // Only the first "(" splits. For example, "A (B (C)" gives the name "A" and the rest "B (C)",
    // which loses its closing bracket below, so the substation part is "B (C".
    const qsizetype open = typed.indexOf(QLatin1Char('('));
    if (open < 0) {
        q.name = typed.trimmed();
        return q;
    }
    q.name = typed.left(open).trimmed();
    QString rest = typed.mid(open + 1).trimmed();
    // The closing bracket is optional, so "Ввод (Зар" and "Ввод (Зар)" search for the same
    // substation part.
    if (rest.endsWith(QLatin1Char(')')))
        rest.chop(1);
    q.substation = rest.trimmed();
    return q;
}

QString containsPattern(const QString &part)
{
    QString p;
    p.reserve(part.size() + 8);
    p += QLatin1Char('%');
    // Upper-casing the part matches the UPPER() applied to the columns, so case is ignored. Each
    // backslash, % and _ gets a leading backslash so that it matches itself under ESCAPE '\'. For
    // example, "a_b" becomes "%A\_B%".
    for (const QChar c : part.toUpper()) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            p += QLatin1Char('\\');
        p += c;
    }
    p += QLatin1Char('%');
    return p;
}

QString pointSearchSql(const PointQuery &query, int limit)
{
    QStringList lines;
    lines << QStringLiteral("SELECT * FROM (")
          << QStringLiteral("SELECT C_POINTS.ID_POINT, C_POINTS.NAME,")
          << QStringLiteral("(SELECT NAME_CP.NAME FROM NAME_CP WHERE NAME_CP.CP = C_POINTS.CP) CP_NAME")
          << QStringLiteral("FROM C_POINTS");
    // The prefix switches to "AND " after the first condition, so a search with only a substation
    // part still opens with WHERE. With neither part, no condition is added and every point is a
    // candidate.
    QString where = QStringLiteral("WHERE ");
    if (!query.name.isEmpty()) {
        lines << where + QStringLiteral("UPPER(C_POINTS.NAME) LIKE :NAME_MASK ESCAPE '\\'");
        where = QStringLiteral("AND ");
    }
    if (!query.substation.isEmpty())
        lines << where
                     + QStringLiteral("C_POINTS.CP IN (SELECT NAME_CP.CP FROM NAME_CP "
                                      "WHERE UPPER(NAME_CP.NAME) LIKE :CP_MASK ESCAPE '\\')");
    lines << QStringLiteral("ORDER BY C_POINTS.ID_POINT)")
          << QStringLiteral("WHERE ROWNUM <= ") + QString::number(std::max(limit, 0) + 1);
    return lines.join(QLatin1Char('\n'));
}

QString pointDisplayName(const QString &name, const QString &substation)
{
    return substation.isEmpty() ? name : name + QStringLiteral(" (") + substation + QLatin1Char(')');
}

FoundPoints findPoints(db::Query &q, const QString &typed, int limit)
{
    const PointQuery query = parsePointQuery(typed);
    q.clear();
    q.setSql(pointSearchSql(query, limit));
    if (!query.name.isEmpty()) {
        q.declareVariable(QStringLiteral("NAME_MASK"), db::VarType::String);
        q.setVariable(QStringLiteral("NAME_MASK"), containsPattern(query.name));
    }
    if (!query.substation.isEmpty()) {
        q.declareVariable(QStringLiteral("CP_MASK"), db::VarType::String);
        q.setVariable(QStringLiteral("CP_MASK"), containsPattern(query.substation));
    }
    q.execute();
    FoundPoints out;
    for (; !q.eof(); q.next()) {
        // The row after the first limit rows is never stored: it only proves that more points
        // match.
        if (out.points.size() >= limit) {
            out.more = true;
            break;
        }
        FoundPoint p;
        p.id = q.fieldAsInteger(0);
        p.name = q.fieldAsString(1);
        p.substation = q.fieldAsString(2);
        p.shown = pointDisplayName(p.name, p.substation);
        out.points.append(p);
    }
    // Sorting runs after the cut, so the natural order applies only to the points already chosen
    // by id. stable_sort keeps id order among points with equal shown text.
    std::stable_sort(out.points.begin(), out.points.end(),
                     [](const FoundPoint &a, const FoundPoint &b) { return ui::naturalLess(a.shown, b.shown); });
    return out;
}

} // namespace structure
